import { describe, expect, it } from 'vitest';
import { typeChipsOf } from './typeChips';

const ORDER = ['task', 'idea', 'note'];
const items = (...types: string[]) => types.map((type) => ({ type }));

describe('typeChipsOf', () => {
  it('shows nothing for a single type without a filter', () => {
    expect(typeChipsOf(items('task', 'task'), null, ORDER)).toBeNull();
  });

  it('counts every type in registry order with the total', () => {
    expect(typeChipsOf(items('note', 'task', 'note', 'idea'), null, ORDER)).toEqual({
      total: 4,
      types: [
        { id: 'task', count: 1 },
        { id: 'idea', count: 1 },
        { id: 'note', count: 2 },
      ],
    });
  });

  it('stays shown under a filter, listing the filtered type even when no item has it', () => {
    expect(typeChipsOf(items('task'), 'idea', ORDER)).toEqual({
      total: 1,
      types: [
        { id: 'task', count: 1 },
        { id: 'idea', count: 0 },
      ],
    });
  });
});
