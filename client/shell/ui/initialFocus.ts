/** Where the focus lands when a dialog opens: its first field, else its first control, else itself. */
import { focusableIn } from './useFocusTrap';

export const INITIAL_FOCUS_SELECTOR = [
  '[autofocus]:not([disabled])',
  'input:not([type="hidden"]):not([type="checkbox"]):not([type="radio"]):not([type="file"]):not([disabled])',
  'textarea:not([disabled])',
  '[contenteditable="true"]',
].join(', ');

export function focusInitial(dialog: HTMLElement | null): void {
  if (!dialog) return;
  const target =
    dialog.querySelector<HTMLElement>(INITIAL_FOCUS_SELECTOR) ?? focusableIn(dialog)[0] ?? dialog;
  if (target === dialog && !dialog.hasAttribute('tabindex')) dialog.tabIndex = -1;
  target.focus({ preventScroll: true });
}
