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

  it('reads a comment table longer than one page whole, in key order', async () => {
    const engine = engines();
    const count = 1203;
    await engine.ctx.comments.putMany(
      Array.from({ length: count }, (_, n) =>
        makeComment(`c${String(n).padStart(5, '0')}`, `item-${n % 2}`, { body: richTextDoc(`w${n}`) }),
      ),
    );
    const extras = await itemSearchExtras(engine.ctx);
    const words = (itemId: string) => extras.get(itemId)!.split(' ');
    expect(words('item-0')).toHaveLength(602);
    expect(words('item-1')).toHaveLength(601);
    expect(words('item-0').slice(0, 3)).toEqual(['w0', 'w2', 'w4']);
    expect(words('item-1').at(-1)).toBe('w1201');
  });

  it('leaves out deleted comments and rejects when the database cannot be read', async () => {
    const engine = engines();
    await engine.ctx.comments.putMany([
      makeComment('c1', 'item-a', { body: richTextDoc('gone'), deletedAt: '2025-01-02T08:00:00.000Z' }),
    ]);
    expect((await itemSearchExtras(engine.ctx)).size).toBe(0);
    const failing = {
      ...engine.ctx,
      attachments: {
        // eslint-disable-next-line require-yield
        async *livePages(): AsyncGenerator<never> {
          throw new Error('closed');
        },
      },
    };
    await expect(itemSearchExtras(failing)).rejects.toThrow('closed');
  });
});
