/** The shared store of the live comments of the installed engine. */

import { defineStore } from 'pinia';
import { computed } from 'vue';
import { getEngine } from '../engine/engine';
import type { Comment, RichTextDoc } from '../model/records';
import { sortByText } from '../repo/repositories';
import { addComment, deleteComment, editComment } from '../ops/rows';
import { groupRows, NO_ROWS, repositorySource, useTableState } from './tableState';

export const useCommentsStore = defineStore('comments', () => {
  const engine = getEngine();
  const { rows: comments, loaded, reload } = useTableState(engine, repositorySource(engine.ctx.comments));

  const grouped = computed(() => {
    const groups = groupRows(comments.value, (comment) => comment.itemId);
    for (const group of groups.values()) sortByText(group, 'createdAt');
    return groups;
  });
  /** The item's comments, replies included, oldest first. */
  const byItem = computed(
    () =>
      (itemId: string): readonly Comment[] =>
        grouped.value.get(itemId) ?? NO_ROWS,
  );

  return {
    comments,
    loaded,
    byItem,
    reload,
    add: (itemId: string, authorId: string, body: RichTextDoc, parentId: string | null = null) =>
      addComment(engine, { itemId, authorId, body, parentId }),
    edit: (id: string, body: RichTextDoc) => editComment(engine, id, body),
    remove: (id: string) => deleteComment(engine, id),
  };
});
