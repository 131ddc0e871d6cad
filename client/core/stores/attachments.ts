/** The shared store of the live attachment rows of the installed engine. */

import { defineStore } from 'pinia';
import { computed } from 'vue';
import { getEngine } from '../engine/engine';
import type { Attachment } from '../model/records';
import { sortByText } from '../repo/repositories';
import { createAttachment, deleteAttachment, type NewAttachment } from '../ops/rows';
import { groupRows, NO_ROWS, repositorySource, useTableState } from './tableState';

export interface StorageUsage {
  count: number;
  totalBytes: number;
  /** Bytes of the rows whose file is stored remotely. */
  storedBytes: number;
  /** Bytes of the rows whose file is not stored yet. */
  pendingBytes: number;
}

function sizeOf(attachment: Attachment): number {
  return typeof attachment.size === 'number' && Number.isFinite(attachment.size) ? attachment.size : 0;
}

/** Count and byte sums over the rows. */
export function storageUsageOf(attachments: readonly Attachment[]): StorageUsage {
  const usage: StorageUsage = { count: attachments.length, totalBytes: 0, storedBytes: 0, pendingBytes: 0 };
  for (const attachment of attachments) {
    const size = sizeOf(attachment);
    usage.totalBytes += size;
    if (attachment.status === 'stored') usage.storedBytes += size;
    else usage.pendingBytes += size;
  }
  return usage;
}

function groupedByCreation(
  attachments: readonly Attachment[],
  owner: (attachment: Attachment) => string | null | undefined,
): Map<string, Attachment[]> {
  const groups = groupRows(attachments, (attachment) => owner(attachment) ?? undefined);
  for (const group of groups.values()) sortByText(group, 'createdAt');
  return groups;
}

export const useAttachmentsStore = defineStore('attachments', () => {
  const engine = getEngine();
  const {
    rows: attachments,
    loaded,
    reload,
  } = useTableState(engine, repositorySource(engine.ctx.attachments));

  const ofItems = computed(() => groupedByCreation(attachments.value, (attachment) => attachment.itemId));
  const ofComments = computed(() =>
    groupedByCreation(attachments.value, (attachment) => attachment.commentId),
  );
  /** The item's attachments, oldest first. */
  const byItem = computed(
    () =>
      (itemId: string): readonly Attachment[] =>
        ofItems.value.get(itemId) ?? NO_ROWS,
  );
  /** The comment's attachments, oldest first. */
  const byComment = computed(
    () =>
      (commentId: string): readonly Attachment[] =>
        ofComments.value.get(commentId) ?? NO_ROWS,
  );
  const storageUsage = computed(() => storageUsageOf(attachments.value));

  return {
    attachments,
    loaded,
    byItem,
    byComment,
    storageUsage,
    reload,
    create: (input: NewAttachment) => createAttachment(engine, input),
    remove: (id: string) => deleteAttachment(engine, id),
  };
});
