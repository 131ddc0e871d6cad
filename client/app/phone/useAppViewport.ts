/**
 * Tracks the visible height of the page: an on-screen keyboard (or a window made much shorter)
 * pins the app to the visible band through two inline properties and an attribute on the root,
 * and a focused field under the keyboard is scrolled into view.
 */

export const KEYBOARD_THRESHOLD_PX = 120;
export const WIDTH_RESET_PX = 80;
export const ZOOM_TOLERANCE = 1.01;
export const FOCUS_DEBOUNCE_MS = 80;
export const REMEASURE_DELAYS_MS: readonly number[] = [120, 360, 900];
const MARGIN_ABOVE_PX = 8;
const MARGIN_BELOW_PX = 12;

export const HEIGHT_PROPERTY = '--app-viewport-height';
export const TOP_PROPERTY = '--app-viewport-top';
export const KEYBOARD_ATTRIBUTE = 'data-keyboard-open';

type VisualViewportLike = Pick<VisualViewport, 'height' | 'width' | 'offsetTop' | 'scale'> &
  Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;

export interface ViewportEnvironment {
  window: Pick<
    Window,
    | 'innerWidth'
    | 'innerHeight'
    | 'scrollY'
    | 'scrollTo'
    | 'addEventListener'
    | 'removeEventListener'
    | 'getComputedStyle'
    | 'matchMedia'
  > & { visualViewport?: VisualViewportLike | null };
  document: Document;
  requestFrame(callback: () => void): number;
  cancelFrame(id: number): void;
  setTimer(callback: () => void, ms: number): number;
  clearTimer(id: number): void;
}

function pageEnvironment(): ViewportEnvironment {
  return {
    window,
    document,
    requestFrame: (callback) => window.requestAnimationFrame(callback),
    cancelFrame: (id) => window.cancelAnimationFrame(id),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    clearTimer: (id) => window.clearTimeout(id),
  };
}

function isEditable(element: Element | null): element is HTMLElement {
  if (!element) return false;
  const tag = element.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return element instanceof HTMLElement && element.isContentEditable;
}

function scrollerOf(element: HTMLElement, env: ViewportEnvironment): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = env.window.getComputedStyle(node).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

function targetBox(element: HTMLElement, env: ViewportEnvironment): { top: number; bottom: number } {
  const box = element.getBoundingClientRect();
  if (element.isContentEditable) {
    const selection = env.document.getSelection?.();
    if (selection && selection.rangeCount > 0) {
      const range = selection.getRangeAt(0).getBoundingClientRect();
      if (range.height > 0 || range.top !== 0) return { top: range.top, bottom: range.bottom };
    }
  }
  return { top: box.top, bottom: box.bottom };
}

const pixels = (text: string): number => {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
};

/** Scrolls the focused field's nearest scrolling ancestor so the field sits inside the visible band. */
export function bringFocusedFieldIntoView(env: ViewportEnvironment): void {
  const field = env.document.activeElement;
  if (!isEditable(field)) return;
  const scroller = scrollerOf(field, env);
  if (!scroller) return;
  const viewport = env.window.visualViewport;
  const bandTop = viewport ? viewport.offsetTop : 0;
  const bandBottom = viewport ? viewport.offsetTop + viewport.height : env.window.innerHeight;
  const scrollerBox = scroller.getBoundingClientRect();
  const style = env.window.getComputedStyle(scroller);
  const upper = Math.max(scrollerBox.top, bandTop) + pixels(style.scrollPaddingTop) + MARGIN_ABOVE_PX;
  const lower =
    Math.min(scrollerBox.bottom, bandBottom) - pixels(style.scrollPaddingBottom) - MARGIN_BELOW_PX;
  const target = targetBox(field, env);
  let offset = 0;
  if (target.bottom > lower) offset = target.bottom - lower;
  if (target.top - offset < upper) offset = target.top - upper;
  if (Math.abs(offset) < 1) return;
  const reduced = env.window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  scroller.scrollBy({ top: offset, behavior: reduced ? 'auto' : 'smooth' });
}

/** Installs the tracker on the page; the function returned removes it and everything it wrote. */
export function useAppViewport(env: ViewportEnvironment = pageEnvironment()): () => void {
  const root = env.document.documentElement;
  let tallest = 0;
  let lastWidth = 0;
  let measureFrame: number | null = null;
  let focusFrame: number | null = null;
  let focusTimer: number | null = null;
  const remeasureTimers = new Set<number>();
  let remembered: { element: Element | null; height: string } | null = null;

  const measure = () => {
    const viewport = env.window.visualViewport ?? null;
    const height = viewport ? viewport.height : null;
    const width = env.window.innerWidth;
    if (lastWidth !== 0 && Math.abs(width - lastWidth) > WIDTH_RESET_PX) tallest = 0;
    lastWidth = width;
    const candidate = Math.max(root.clientHeight, env.window.innerHeight, height ?? 0);
    tallest = Math.max(tallest, candidate);
    const zoomed = viewport !== null && viewport.scale > ZOOM_TOLERANCE;
    const open = height !== null && !zoomed && tallest - height > KEYBOARD_THRESHOLD_PX;
    if (open && viewport) {
      root.style.setProperty(HEIGHT_PROPERTY, `${Math.round(viewport.height)}px`);
      root.style.setProperty(TOP_PROPERTY, `${Math.max(0, Math.round(viewport.offsetTop))}px`);
      if (env.window.scrollY !== 0) env.window.scrollTo(0, 0);
      root.setAttribute(KEYBOARD_ATTRIBUTE, '');
    } else {
      root.style.removeProperty(HEIGHT_PROPERTY);
      root.style.removeProperty(TOP_PROPERTY);
      root.removeAttribute(KEYBOARD_ATTRIBUTE);
    }
  };

  const runFocusCheck = () => {
    focusFrame = null;
    if (!root.hasAttribute(KEYBOARD_ATTRIBUTE)) {
      remembered = null;
      return;
    }
    const pair = {
      element: env.document.activeElement,
      height: root.style.getPropertyValue(HEIGHT_PROPERTY),
    };
    if (remembered && remembered.element === pair.element && remembered.height === pair.height) return;
    remembered = pair;
    bringFocusedFieldIntoView(env);
  };

  const requestFocusCheck = () => {
    if (focusTimer !== null) env.clearTimer(focusTimer);
    focusTimer = env.setTimer(() => {
      focusTimer = null;
      if (focusFrame !== null) env.cancelFrame(focusFrame);
      focusFrame = env.requestFrame(runFocusCheck);
    }, FOCUS_DEBOUNCE_MS);
  };

  const scheduleMeasure = (thenFocusCheck: boolean) => {
    if (measureFrame !== null) env.cancelFrame(measureFrame);
    measureFrame = env.requestFrame(() => {
      measureFrame = null;
      measure();
      if (thenFocusCheck) requestFocusCheck();
    });
  };

  const onResize = () => scheduleMeasure(true);
  const onLateChange = () => {
    scheduleMeasure(false);
    for (const delay of REMEASURE_DELAYS_MS) {
      const timer = env.setTimer(() => {
        remeasureTimers.delete(timer);
        measure();
      }, delay);
      remeasureTimers.add(timer);
    }
  };
  const onVisibility = () => {
    if (env.document.visibilityState === 'visible') onLateChange();
  };
  const onFocusIn = () => requestFocusCheck();

  const viewport = env.window.visualViewport ?? null;
  env.window.addEventListener('resize', onResize);
  viewport?.addEventListener('resize', onResize);
  viewport?.addEventListener('scroll', onResize);
  env.window.addEventListener('orientationchange', onLateChange);
  env.window.addEventListener('pageshow', onLateChange);
  env.window.addEventListener('focus', onLateChange);
  env.document.addEventListener('visibilitychange', onVisibility);
  env.document.addEventListener('focusin', onFocusIn);
  scheduleMeasure(false);

  return () => {
    if (measureFrame !== null) env.cancelFrame(measureFrame);
    if (focusFrame !== null) env.cancelFrame(focusFrame);
    if (focusTimer !== null) env.clearTimer(focusTimer);
    remeasureTimers.forEach((timer) => env.clearTimer(timer));
    remeasureTimers.clear();
    measureFrame = focusFrame = focusTimer = null;
    env.window.removeEventListener('resize', onResize);
    viewport?.removeEventListener('resize', onResize);
    viewport?.removeEventListener('scroll', onResize);
    env.window.removeEventListener('orientationchange', onLateChange);
    env.window.removeEventListener('pageshow', onLateChange);
    env.window.removeEventListener('focus', onLateChange);
    env.document.removeEventListener('visibilitychange', onVisibility);
    env.document.removeEventListener('focusin', onFocusIn);
    root.style.removeProperty(HEIGHT_PROPERTY);
    root.style.removeProperty(TOP_PROPERTY);
    root.removeAttribute(KEYBOARD_ATTRIBUTE);
    tallest = 0;
    lastWidth = 0;
    remembered = null;
  };
}
