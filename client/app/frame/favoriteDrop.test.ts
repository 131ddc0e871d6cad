import { describe, expect, it } from 'vitest';
import { favoriteDropBefore } from './favoriteDrop';

const ROWS = ['a', 'b', 'c', 'd'];

/** The order after moving `source` before the answered row, as the favourites store does. */
function reorder(source: number, target: number): string[] {
  const before = favoriteDropBefore(ROWS, source, target);
  if (before === undefined) return ROWS;
  const rest = ROWS.filter((_, index) => index !== source);
  const at = before === null ? rest.length : rest.indexOf(before);
  rest.splice(at, 0, ROWS[source]!);
  return rest;
}

describe('favoriteDropBefore', () => {
  it.each([
    ['0 onto 2 lands between the former rows 2 and 3', 0, 2, ['b', 'c', 'a', 'd']],
    ['0 onto the last row goes to the end', 0, 3, ['b', 'c', 'd', 'a']],
    ['3 onto 1 lands before row 1', 3, 1, ['a', 'd', 'b', 'c']],
    ['a row onto itself changes nothing', 2, 2, ['a', 'b', 'c', 'd']],
  ])('%s', (_case, source, target, order) => expect(reorder(source, target)).toEqual(order));

  it('answers nothing for a row onto itself or outside the list', () => {
    expect(favoriteDropBefore(ROWS, 1, 1)).toBeUndefined();
    expect(favoriteDropBefore(ROWS, 1, 9)).toBeUndefined();
  });
});
