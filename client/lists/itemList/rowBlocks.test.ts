import { describe, expect, it } from 'vitest';
import { rowBlocks, type RowBlock } from './rowBlocks';

interface Row {
  id: string;
}

const SIZE = 4;
const rowsOf = (ids: string) => ids.split(' ').map((id): Row => ({ id }));
const keyMaker = () => {
  let next = 0;
  return () => `b${(next += 1)}`;
};
/** Blocks written as "key:ids|key:ids", so a case reads as the blocks it expects. */
const shape = (blocks: readonly RowBlock<Row>[]) =>
  blocks.map((block) => `${block.key}:${block.rows.map((row) => row.id).join(' ')}`).join('|');
/** Blocks from a shape, with rows taken from `pool` so that identities match. */
function blocksFrom(written: string, pool: Row[]): RowBlock<Row>[] {
  const byId = new Map(pool.map((row) => [row.id, row]));
  return written.split('|').map((part) => {
    const [key, ids] = part.split(':') as [string, string];
    return { key, rows: ids.split(' ').map((id) => byId.get(id)!) };
  });
}

describe('row blocks', () => {
  it('cuts a first list into even blocks, and keeps a short one whole', () => {
    const next = keyMaker();
    expect(shape(rowBlocks(rowsOf('a b c d e f g h i j'), [], next, SIZE))).toBe(
      'b1:a b c|b2:d e f g|b3:h i j',
    );
    expect(shape(rowBlocks(rowsOf('a b c d e f g h'), [], keyMaker(), SIZE))).toBe('b1:a b c d e f g h');
    expect(rowBlocks([], [], keyMaker(), SIZE)).toEqual([]);
  });

  // Each case: the blocks before, the rows after, the blocks expected.
  it.each([
    [
      'a row leaves its block',
      'x:a b c d|y:e f g h|z:i j k l',
      'a b c d e g h i j k l',
      'x:a b c d|y:e g h|z:i j k l',
    ],
    [
      'a new row joins the block it lands in',
      'x:a b c d|y:e f g h',
      'a b c d e n f g h',
      'x:a b c d|y:e n f g h',
    ],
    [
      'a new first row joins the first block',
      'x:a b c d|y:e f g h',
      'n a b c d e f g h',
      'x:n a b c d|y:e f g h',
    ],
    [
      'a new row between two blocks joins the one before',
      'x:a b c d|y:e f g h',
      'a b c d n e f g h',
      'x:a b c d n|y:e f g h',
    ],
    [
      'two rows swapped across a block edge: only the upper one changes block',
      'x:a b c d|y:e f g h',
      'a b c e d f g h',
      'x:a b c|y:e d f g h',
    ],
    [
      'a row moved from a late block to the top joins the first block',
      'x:a b c d|y:e f g h|z:i j k l',
      'k a b c d e f g h i j l',
      'x:k a b c d|y:e f g h|z:i j l',
    ],
    [
      'a row moved into the middle of a block joins it',
      'x:a b c d|y:e f g h',
      'a b c e f d g h',
      'x:a b c|y:e f d g h',
    ],
    [
      'a block under half joins the smaller neighbour, under the larger key',
      'x:a b c d e|y:f g h i|z:j k l m n o',
      'a b c d e f j k l m n o',
      'x:a b c d e f|z:j k l m n o',
    ],
    [
      'a block over twice the size is cut, the part of its old rows keeping the key',
      'x:a b c d|y:e f g h',
      'a b c d n1 n2 n3 n4 n5 e f g h',
      'x:a b c|b1:d n1 n2|b2:n3 n4 n5|y:e f g h',
    ],
    [
      'new rows before the first block are cut with it',
      'y:e f g h',
      'n1 n2 n3 n4 n5 e f g h',
      'b1:n1 n2 n3|b2:n4 n5 e|y:f g h',
    ],
  ])('%s', (_name, before, after, expected) => {
    const ids = new Set([...before.replace(/\w+:/g, ' ').split(/[\s|]+/), ...after.split(' ')]);
    const pool = [...ids].filter(Boolean).map((id): Row => ({ id }));
    const previous = blocksFrom(before, pool);
    const byId = new Map(pool.map((row) => [row.id, row]));
    const rows = after.split(' ').map((id) => byId.get(id)!);
    expect(shape(rowBlocks(rows, previous, keyMaker(), SIZE))).toBe(expected);
  });

  it('hands back an untouched block as the same object, and a changed row makes a new one', () => {
    const rows = rowsOf('a b c d e f g h i j k l');
    const previous = blocksFrom('x:a b c d|y:e f g h|z:i j k l', rows);
    const edited = rows.map((row) => (row.id === 'f' ? { id: 'f' } : row));
    const next = rowBlocks(edited, previous, keyMaker(), SIZE);
    expect(next[0]).toBe(previous[0]);
    expect(next[1]).not.toBe(previous[1]);
    expect(next[1]!.key).toBe('y');
    expect(next[2]).toBe(previous[2]);
  });

  it('keeps every row once, in order, in blocks of half to twice the size, over many random edits', () => {
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const next = keyMaker();
    let rows = Array.from({ length: 40 }, (_, index): Row => ({ id: `r${index}` }));
    let blocks = rowBlocks(rows, [], next, SIZE);
    for (let step = 0; step < 500; step += 1) {
      const copy = [...rows];
      const at = Math.floor(random() * copy.length);
      const choice = random();
      if (choice < 0.3 && copy.length > 1) copy.splice(at, 1);
      else if (choice < 0.6) copy.splice(at, 0, { id: `n${step}` });
      else {
        const [moved] = copy.splice(at, 1);
        copy.splice(Math.floor(random() * (copy.length + 1)), 0, moved!);
      }
      rows = copy;
      blocks = rowBlocks(rows, blocks, next, SIZE);
      expect(blocks.flatMap((block) => block.rows)).toEqual(rows);
      expect(new Set(blocks.map((block) => block.key)).size).toBe(blocks.length);
      if (blocks.length > 1)
        for (const block of blocks) {
          expect(block.rows.length).toBeGreaterThanOrEqual(SIZE / 2);
          expect(block.rows.length).toBeLessThanOrEqual(SIZE * 2);
        }
    }
  });
});
