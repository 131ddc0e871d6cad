/**
 * Keeps the keyboard focus inside a custom overlay (palette, action sheets, focus mode) and turns
 * Escape into its close. Traps form one page-wide stack: only the newest open trap handles keys, so
 * a sheet over another trapped overlay takes Escape and Tab alone, and closing it hands the keys
 * back to the one below.
 */
import { nextTick, onBeforeUnmount, watch, type Ref } from 'vue';

export const FOCUSABLE_SELECTOR = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(', ');

export interface FocusTrapOptions {
  onEscape?: () => void;
}

interface Trap {
  container: Ref<HTMLElement | null | undefined>;
  options: FocusTrapOptions;
}

const openTraps: Trap[] = [];
let listening = false;

/** The container's focusable elements in document order: rendered ones, and the focused one. */
export function focusableIn(container: HTMLElement): HTMLElement[] {
  const active = document.activeElement;
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR)).filter(
    (element) => element === active || element.getClientRects().length > 0,
  );
}

function onKeydown(event: KeyboardEvent): void {
  const trap = openTraps.at(-1);
  if (!trap) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    event.stopImmediatePropagation();
    trap.options.onEscape?.();
    return;
  }
  if (event.key !== 'Tab') return;
  const container = trap.container.value;
  if (!container) return;
  const focusable = focusableIn(container);
  const first = focusable[0];
  const last = focusable.at(-1);
  if (!first || !last) return;
  const active = document.activeElement;
  const outside = !(active instanceof Node) || !container.contains(active);
  const target = event.shiftKey
    ? active === first || outside
      ? last
      : null
    : active === last
      ? first
      : null;
  if (!target) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  target.focus({ preventScroll: true });
}

function push(trap: Trap): void {
  openTraps.push(trap);
  if (!listening) {
    document.addEventListener('keydown', onKeydown, true);
    listening = true;
  }
}

function remove(trap: Trap): void {
  const index = openTraps.indexOf(trap);
  if (index >= 0) openTraps.splice(index, 1);
  if (openTraps.length === 0 && listening) {
    document.removeEventListener('keydown', onKeydown, true);
    listening = false;
  }
}

export function useFocusTrap(
  open: Ref<boolean>,
  container: Ref<HTMLElement | null | undefined>,
  options: FocusTrapOptions = {},
): void {
  const trap: Trap = { container, options };
  let returnTo: HTMLElement | null = null;
  let active = false;

  const activate = () => {
    if (active) return;
    active = true;
    returnTo = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    push(trap);
    void nextTick(() => {
      const element = container.value;
      if (!active || !element) return;
      const target = focusableIn(element)[0] ?? element;
      target.focus({ preventScroll: true });
    });
  };

  const deactivate = (giveBack: boolean) => {
    if (!active) return;
    active = false;
    remove(trap);
    const previous = returnTo;
    returnTo = null;
    if (giveBack && previous?.isConnected) previous.focus({ preventScroll: true });
  };

  watch(open, (value) => (value ? activate() : deactivate(true)), { immediate: true, flush: 'post' });
  onBeforeUnmount(() => deactivate(false));
}
