/** The database, its item writer and attachment service a Quick Add capture is written to. */
import {
  engineOf,
  scopeAttachmentService,
  useAttachmentService,
  useItemWriter,
  type AppEngine,
  type AttachmentService,
  type ItemWriter,
} from '@core';

export interface QuickAddTarget {
  engine: AppEngine;
  writer: ItemWriter;
  attachments: AttachmentService;
  /** The shared workspace written to, or null for the active account's own database. */
  scopeId: string | null;
}

export interface QuickAddTargetSources {
  /** The ids of the mounted workspaces the user may write to (more than a guest). */
  writableScopeIds: () => readonly string[];
  own?: () => Omit<QuickAddTarget, 'scopeId'>;
  shared?: (scopeId: string) => Omit<QuickAddTarget, 'scopeId'>;
}

function ownTarget(): Omit<QuickAddTarget, 'scopeId'> {
  return { engine: engineOf(null), writer: useItemWriter(), attachments: useAttachmentService() };
}

function sharedTarget(scopeId: string): Omit<QuickAddTarget, 'scopeId'> {
  return {
    engine: engineOf(scopeId),
    writer: useItemWriter(scopeId),
    attachments: scopeAttachmentService(scopeId),
  };
}

/**
 * The target of the chosen destination. Throws when the chosen workspace is not one the user may
 * write to, before anything of it is opened; the save reports that as a failed save.
 */
export function resolveQuickAddTarget(
  sharedScopeId: string | null,
  sources: QuickAddTargetSources,
): QuickAddTarget {
  if (sharedScopeId === null) return { ...(sources.own ?? ownTarget)(), scopeId: null };
  if (!sources.writableScopeIds().includes(sharedScopeId)) {
    throw new Error(`Quick Add destination is not writable: ${sharedScopeId}`);
  }
  return { ...(sources.shared ?? sharedTarget)(sharedScopeId), scopeId: sharedScopeId };
}
