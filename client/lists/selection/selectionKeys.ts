/**
 * Which window events the selection may take: never keys or clicks aimed at a text field, a dialog
 * (a confirmation included), a menu or a listbox, nor anything inside a modal layer.
 */

const KEY_SHIELD =
  'input, textarea, select, [contenteditable]:not([contenteditable="false"]), ' +
  '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"], [aria-modal="true"]';

const CLICK_SHIELD =
  '[data-select-id], button, a, input, textarea, select, label, ' +
  '[contenteditable]:not([contenteditable="false"]), [role="menu"], [role="dialog"], ' +
  '[role="alertdialog"], [role="toolbar"], [role="listbox"], [aria-modal="true"]';

export const WIDE_WINDOW_MIN = 768;

function elementOf(target: EventTarget | null): Element | null {
  return typeof Element !== 'undefined' && target instanceof Element ? target : null;
}

/** A key aimed here belongs to something else. */
export function keyShielded(target: EventTarget | null): boolean {
  return elementOf(target)?.closest(KEY_SHIELD) != null;
}

/** A click here on empty list space ends the selection: inside the main area, on nothing that acts. */
export function clickEndsSelection(target: EventTarget | null): boolean {
  const element = elementOf(target);
  if (!element?.closest('main[data-scroll-root]')) return false;
  return element.closest(CLICK_SHIELD) === null;
}

export function noCommandModifier(event: KeyboardEvent): boolean {
  return !event.ctrlKey && !event.metaKey && !event.altKey;
}

/** The selectable row around an element, by its id. */
export function selectIdAround(target: EventTarget | null): string | null {
  return elementOf(target)?.closest<HTMLElement>('[data-select-id]')?.dataset.selectId ?? null;
}

/** The row whose tap layer (the cover a row wears while the selection is on) holds `target`. */
export function tapIdAround(target: EventTarget | null): string | null {
  return elementOf(target)?.closest('.selectable-row__tap') ? selectIdAround(target) : null;
}

/** Moves the focus to the row of `id` without scrolling, then brings it to the nearest edge. */
export function focusSelectRow(id: string): void {
  const row = document.querySelector<HTMLElement>(`[data-select-id="${CSS.escape(id)}"] .row`);
  if (!row) return;
  row.focus({ preventScroll: true });
  row.scrollIntoView?.({ block: 'nearest' });
}
