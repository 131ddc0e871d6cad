/**
 * Arrow keys, Home and End move the focus through the rows of one page list, wrapping at the ends;
 * rows that take no space (hidden by the layout) are skipped. Moving the focus selects nothing.
 */
const KEYS = new Set(['ArrowDown', 'ArrowUp', 'Home', 'End']);

export function rowsOf(list: Element): HTMLElement[] {
  return [...list.querySelectorAll<HTMLElement>('[data-settings-nav-row]')].filter(
    (row) => row.getBoundingClientRect().height > 0,
  );
}

/** Handles a key on a row of `list`; true when it moved the focus. */
export function moveIndexFocus(event: KeyboardEvent, list: Element): boolean {
  if (!KEYS.has(event.key)) return false;
  const rows = rowsOf(list);
  const at = rows.indexOf(event.target as HTMLElement);
  if (at < 0 || rows.length === 0) return false;
  event.preventDefault();
  const last = rows.length - 1;
  const next =
    event.key === 'Home'
      ? 0
      : event.key === 'End'
        ? last
        : event.key === 'ArrowDown'
          ? (at + 1) % rows.length
          : (at - 1 + rows.length) % rows.length;
  rows[next]!.focus();
  return true;
}
