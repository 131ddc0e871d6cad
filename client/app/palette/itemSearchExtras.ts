/**
 * The extra search text of each item in one database: the plain text of its comments, then the
 * file names of its attachments, joined with single spaces. The tables are read a page at a time,
 * so a long comment table never holds the page in one piece.
 */
import { richTextToPlain, type Attachment, type Comment } from '@core';

export interface ExtrasSource {
  comments: { livePages(size: number): AsyncIterable<Comment[]> };
  attachments: { livePages(size: number): AsyncIterable<Attachment[]> };
}

const PAGE_SIZE = 500;

/** Item id to extra text; rejects when the database cannot be read. */
export async function itemSearchExtras(ctx: ExtrasSource): Promise<Map<string, string>> {
  const commentTexts = new Map<string, string[]>();
  const fileNames = new Map<string, string[]>();
  const add = (into: Map<string, string[]>, itemId: string, text: string) => {
    const list = into.get(itemId);
    if (list) list.push(text);
    else into.set(itemId, [text]);
  };
  const itemOfComment = new Map<string, string>();
  for await (const comments of ctx.comments.livePages(PAGE_SIZE)) {
    for (const comment of comments) {
      itemOfComment.set(comment.id, comment.itemId);
      add(commentTexts, comment.itemId, richTextToPlain(comment.body));
    }
  }
  for await (const attachments of ctx.attachments.livePages(PAGE_SIZE)) {
    for (const attachment of attachments) {
      const itemId =
        attachment.itemId ?? (attachment.commentId ? itemOfComment.get(attachment.commentId) : undefined);
      if (itemId) add(fileNames, itemId, attachment.filename);
    }
  }
  const extras = new Map<string, string>();
  for (const itemId of new Set([...commentTexts.keys(), ...fileNames.keys()])) {
    extras.set(itemId, [...(commentTexts.get(itemId) ?? []), ...(fileNames.get(itemId) ?? [])].join(' '));
  }
  return extras;
}
