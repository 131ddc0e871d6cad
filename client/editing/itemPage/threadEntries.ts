/** The comments of an item as a thread shows them: oldest first, a missing author as none. */
import type { Comment, RichTextDoc } from '@core';

export interface ThreadEntry {
  id: string;
  at: string;
  authorId: string | null;
  body: RichTextDoc;
  editedAt?: string | null;
}

export function threadEntriesOf(comments: readonly Comment[]): ThreadEntry[] {
  return comments
    .map((comment) => ({
      id: comment.id,
      at: comment.createdAt ?? '',
      authorId: comment.authorId || null,
      body: comment.body,
      editedAt: comment.editedAt,
    }))
    .sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0));
}
