/** Moving the keyboard focus between the item rows of one list, in document order. */

const ROW_SELECTOR = '.row[tabindex]';

/** The focusable rows of the list holding the element (the whole document outside a list). */
export function listRows(from: Element): HTMLElement[] {
  const scope: ParentNode = from.closest('[data-list]') ?? from.ownerDocument;
  return Array.from(scope.querySelectorAll<HTMLElement>(ROW_SELECTOR));
}

/** The row after (or before) the given one, or null at the list's edge. */
export function neighbourRow(row: HTMLElement, direction: 'next' | 'previous'): HTMLElement | null {
  const rows = listRows(row);
  const index = rows.indexOf(row);
  if (index < 0) return null;
  return rows[direction === 'next' ? index + 1 : index - 1] ?? null;
}

export function focusNeighbourRow(row: HTMLElement, direction: 'next' | 'previous'): boolean {
  const target = neighbourRow(row, direction);
  target?.focus();
  return target !== null;
}

/**
 * Called just before a focused row leaves the list: the next row (or the previous one when it was
 * the last) takes the focus in the next frame, unless the focus has gone somewhere meanwhile (a
 * key pressed on that row opening its picker, a click into a field): it is not taken from there.
 */
export function handOverFocus(row: HTMLElement): void {
  const page = row.ownerDocument;
  if (page.activeElement !== row) return;
  const target = neighbourRow(row, 'next') ?? neighbourRow(row, 'previous');
  if (!target) return;
  requestAnimationFrame(() => {
    const focused = page.activeElement;
    if (focused !== null && focused !== page.body) return;
    if (target.isConnected) target.focus();
  });
}
