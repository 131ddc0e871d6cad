/**
 * The item writer a component asks for: the installed engine's, or a shared workspace's when the
 * component shows one of its items. The scope is read at each write, so a component whose item
 * moves to another workspace writes to the right database.
 */

import { toValue, type MaybeRefOrGetter } from 'vue';
import { engineOf } from '../accounts/scopeEngines';
import { attachFile, type AttachmentParent } from '../files/attachFile';
import { scopeAttachmentService, useAttachmentService } from '../files/services';
import type { Attachment } from '../model/records';
import { itemWriter, type ItemWriter } from '../ops/itemWriter';

export interface ScopedItemWriter extends ItemWriter {
  /** Stores the file and attaches it to the item or comment; answers the row and its inline address. */
  attach(file: Blob, parent: AttachmentParent): Promise<{ attachment: Attachment; inlineSrc: string }>;
}

/** The writer of the workspace `scope` names (the account's own database for none). */
export function useItemWriter(scope?: MaybeRefOrGetter<string | null | undefined>): ScopedItemWriter {
  const scopeId = (): string | null => toValue(scope) ?? null;
  const engine = () => engineOf(scopeId());
  return {
    ...itemWriter(engine),
    attach(file, parent) {
      const id = scopeId();
      const service = id === null ? useAttachmentService() : scopeAttachmentService(id);
      return attachFile(engine(), service, file, parent);
    },
  };
}
