import { describe, expect, it } from 'vitest';
import type { Attachment } from '@core';
import { makeComment, richTextDoc, useTestEngines } from '@core/testing';
import { itemSearchExtras } from './itemSearchExtras';

const engines = useTestEngines();

function attachment(
  id: string,
  itemId: string | null,
  commentId: string | null,
  filename: string,
): Attachment {
  const iso = '2025-01-01T08:00:00.000Z';
  return {
    id,
    itemId,
    commentId,
    filename,
    mime: 'application/pdf',
    size: 10,
    checksum: 'x',
    storageKey: null,
    thumbKey: null,
    status: 'stored',
    createdAt: iso,
    updatedAt: iso,
  };
}

describe('itemSearchExtras', () => {
  it('joins comment texts first, then attachment names; a comment attachment goes under its item', async () => {
    const engine = engines();
    await engine.ctx.comments.putMany([
      makeComment('c1', 'item-a', { body: richTextDoc('Ask about the invoice') }),
      makeComment('c2', 'item-b', { body: richTextDoc('Bring the keys') }),
      makeComment('c3', 'item-a', { body: richTextDoc('Paid') }),
    ]);
    await engine.ctx.attachments.putMany([
      attachment('f1', 'item-a', null, 'receipt.pdf'),
      attachment('f2', null, 'c2', 'map.png'),
      attachment('f3', null, 'missing-comment', 'orphan.txt'),
      attachment('f4', null, null, 'nowhere.txt'),
      attachment('f5', 'item-c', null, 'photo.jpg'),
    ]);
    const extras = await itemSearchExtras(engine.ctx);
    expect(Object.fromEntries(extras)).toEqual({
      'item-a': 'Ask about the invoice Paid receipt.pdf',
      'item-b': 'Bring the keys map.png',
      'item-c': 'photo.jpg',
    });
  });

  it('leaves out deleted comments and rejects when the database cannot be read', async () => {
    const engine = engines();
    await engine.ctx.comments.putMany([
      makeComment('c1', 'item-a', { body: richTextDoc('gone'), deletedAt: '2025-01-02T08:00:00.000Z' }),
    ]);
    expect((await itemSearchExtras(engine.ctx)).size).toBe(0);
    const failing = { ...engine.ctx, attachments: { all: () => Promise.reject(new Error('closed')) } };
    await expect(itemSearchExtras(failing)).rejects.toThrow('closed');
  });
});
