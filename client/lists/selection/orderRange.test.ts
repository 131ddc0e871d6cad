import { describe, expect, it } from 'vitest';
import { OrderRange, positionsIn } from './orderRange';

const order = ['a', 'b', 'c', 'd', 'e', 'f'];

describe('a picked range of a list', () => {
  it.each([
    ['no earlier picks', 1, 3, [], ['b', 'c', 'd']],
    ['earlier picks inside the range counted once', 1, 3, ['c', 'b'], ['b', 'c', 'd']],
    ['earlier picks outside the range kept', 2, 3, ['a', 'f'], ['c', 'd', 'a', 'f']],
    ['an earlier pick missing from the order kept', 0, 0, ['gone'], ['a', 'gone']],
    ['the whole order', 0, 5, ['a'], ['a', 'b', 'c', 'd', 'e', 'f']],
  ] as const)('%s', (_name, low, high, earlier, expected) => {
    const range = new OrderRange(order, low, high, new Set(earlier));
    expect([...range]).toEqual(expected);
    expect(range.size).toBe(expected.length);
    for (const id of [...order, 'gone'])
      expect(range.has(id)).toBe((expected as readonly string[]).includes(id));
    expect([...range.entries()]).toEqual(expected.map((id) => [id, id]));
    const seen: string[] = [];
    range.forEach((id) => seen.push(id));
    expect(seen).toEqual(expected);
  });

  it('works out the positions of an order once and keeps the first of a repeated id', () => {
    const repeated = ['x', 'y', 'x'];
    expect(positionsIn(repeated).get('x')).toBe(0);
    expect(positionsIn(repeated)).toBe(positionsIn(repeated));
    expect(positionsIn([...repeated])).not.toBe(positionsIn(repeated));
  });
});
