/** The sync of one mirrored workspace: its engine, its transport and its pending attachment bytes. */
import { SyncEngine, type AppEngine, type SyncRunResult, type SyncTransport } from '@core';
import type { DebugLog } from '../diagnostics/debugLog';
import type { Session } from '../session/session';
import {
  isStaged,
  pendingAttachments,
  type UploadingService,
  type UploadStatusWriter,
} from '../uploads/attachmentUploads';

export interface ScopeSync {
  sync(): Promise<SyncRunResult>;
  dispose(): void;
}

export interface ScopeSyncDependencies {
  engineForScope(scopeId: string): AppEngine;
  closeScopeEngine(scopeId: string): void;
  /** The workspace's attachment service; its URL client carries the scope and the session. */
  attachmentService(scopeId: string): UploadingService;
  forgetAttachmentService(scopeId: string): void;
  transfers: UploadStatusWriter;
  makeTransport(session: Session, scopeId: string): SyncTransport;
  log: DebugLog['debugLog'];
}

const messageOf = (failure: unknown): string =>
  failure instanceof Error ? failure.message : String(failure);

export function createScopeSync(
  scopeId: string,
  session: Session,
  dependencies: ScopeSyncDependencies,
): ScopeSync {
  const engine = dependencies.engineForScope(scopeId);
  const syncEngine = new SyncEngine(engine.ctx, dependencies.makeTransport(session, scopeId), {
    notify: (notice) => engine.bus.notifyChange(notice),
  });
  const service = dependencies.attachmentService(scopeId);
  const { transfers, log } = dependencies;

  /** Only bytes staged on this device go up: other members' attachments are theirs to send. */
  async function stagedPending() {
    const staged = [];
    for (const attachment of await pendingAttachments(engine.ctx.attachments)) {
      try {
        if (await isStaged(service, attachment.id)) staged.push(attachment);
      } catch (failure) {
        log('upload', 'warn', `failed to inspect staged bytes ${attachment.id}`, { error: String(failure) });
      }
    }
    return staged;
  }

  async function uploadPending(): Promise<void> {
    let uploaded = 0;
    for (const attachment of await stagedPending()) {
      transfers.set(attachment.id, 'upload', 'inflight', 0);
      try {
        if (await service.upload(attachment, { onProgress: () => undefined })) uploaded += 1;
        transfers.clear(attachment.id);
      } catch (failure) {
        transfers.set(attachment.id, 'upload', 'queued', 0);
        log('upload', 'warn', 'scope attachment upload deferred', {
          scope: scopeId,
          id: attachment.id,
          message: messageOf(failure),
        });
      }
    }
    // Unmarked: the stored rows are local changes that the next run pushes.
    if (uploaded > 0) engine.bus.notifyChange();
  }

  return {
    async sync() {
      const result = await syncEngine.sync();
      await uploadPending();
      return result;
    },
    dispose() {
      dependencies.forgetAttachmentService(scopeId);
      dependencies.closeScopeEngine(scopeId);
    },
  };
}
