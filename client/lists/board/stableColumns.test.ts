import { describe, expect, it } from 'vitest';
import { createStableColumns } from './stableColumns';

const a = { id: 'a' };
const b = { id: 'b' };
const c = { id: 'c' };

describe('createStableColumns', () => {
  it('keeps the list of a column whose items are the same, and takes a changed one as handed', () => {
    const stable = createStableColumns<{ id: string }>();
    const first = stable([
      { key: 'todo', items: [a, b] },
      { key: 'done', items: [c] },
    ]);
    const second = stable([
      { key: 'todo', items: [a, b] },
      { key: 'done', items: [c, a] },
    ]);
    expect(second[0]!.items).toBe(first[0]!.items);
    expect(second[1]!.items).not.toBe(first[1]!.items);
    expect(second[1]!.items).toEqual([c, a]);
  });

  it.each([
    ['an item left', [a]],
    ['the order changed', [b, a]],
    ['an item was replaced by its next version', [a, { id: 'b' }]],
  ])('hands a new list when %s', (_case, items) => {
    const stable = createStableColumns<{ id: string }>();
    const before = stable([{ key: 'todo', items: [a, b] }])[0]!.items;
    const after = stable([{ key: 'todo', items }])[0]!.items;
    expect(after).not.toBe(before);
    expect(after).toEqual(items);
  });
});
