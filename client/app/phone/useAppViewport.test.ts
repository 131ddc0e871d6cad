// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  HEIGHT_PROPERTY,
  KEYBOARD_ATTRIBUTE,
  TOP_PROPERTY,
  useAppViewport,
  type ViewportEnvironment,
} from './useAppViewport';

/** A page with a controllable window, visual viewport, frames and timers. */
function fakePage(initial: { width?: number; height?: number; scale?: number; visual?: boolean } = {}) {
  const frames = new Map<number, () => void>();
  let nextId = 1;
  const viewportTarget = new EventTarget();
  const visual = {
    width: initial.width ?? 390,
    height: initial.height ?? 844,
    offsetTop: 0,
    scale: initial.scale ?? 1,
    addEventListener: viewportTarget.addEventListener.bind(viewportTarget),
    removeEventListener: viewportTarget.removeEventListener.bind(viewportTarget),
  };
  const windowTarget = new EventTarget();
  const win = {
    innerWidth: initial.width ?? 390,
    innerHeight: initial.height ?? 844,
    scrollY: 0,
    scrollTo: vi.fn(),
    addEventListener: vi.fn(windowTarget.addEventListener.bind(windowTarget)),
    removeEventListener: vi.fn(windowTarget.removeEventListener.bind(windowTarget)),
    getComputedStyle: (element: Element) => window.getComputedStyle(element),
    matchMedia: (query: string) => window.matchMedia(query),
    visualViewport: initial.visual === false ? null : visual,
  };
  const env: ViewportEnvironment = {
    window: win as unknown as ViewportEnvironment['window'],
    document,
    requestFrame: (callback) => {
      const id = nextId++;
      frames.set(id, callback);
      return id;
    },
    cancelFrame: (id) => void frames.delete(id),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    clearTimer: (id) => window.clearTimeout(id),
  };
  const runFrames = () => {
    const pending = [...frames.values()];
    frames.clear();
    pending.forEach((callback) => callback());
  };
  const resize = (changes: Partial<{ width: number; height: number; scale: number; offsetTop: number }>) => {
    if (changes.width !== undefined) win.innerWidth = visual.width = changes.width;
    if (changes.height !== undefined) visual.height = changes.height;
    if (changes.scale !== undefined) visual.scale = changes.scale;
    if (changes.offsetTop !== undefined) visual.offsetTop = changes.offsetTop;
    viewportTarget.dispatchEvent(new Event('resize'));
    runFrames();
  };
  return { env, win, visual, frames, runFrames, resize, viewportTarget, windowTarget };
}

const root = document.documentElement;
const keyboardOpen = () => root.hasAttribute(KEYBOARD_ATTRIBUTE);

afterEach(() => {
  vi.useRealTimers();
  root.removeAttribute(KEYBOARD_ATTRIBUTE);
  root.style.removeProperty(HEIGHT_PROPERTY);
  root.style.removeProperty(TOP_PROPERTY);
  document.body.innerHTML = '';
});

describe('useAppViewport', () => {
  it.each([
    ['a visible height 121 px below the tallest opens', { height: 844 - 121 }, true],
    ['a visible height exactly 120 px below stays closed', { height: 844 - 120 }, false],
    ['pinch zoom above 1.01 never counts', { height: 400, scale: 1.5 }, false],
    ['a zoom within the tolerance still counts', { height: 400, scale: 1.01 }, true],
  ])('%s', (_name, change, open) => {
    const page = fakePage();
    useAppViewport(page.env);
    page.runFrames();
    page.resize(change);
    expect(keyboardOpen()).toBe(open);
  });

  it('writes the visible height and top while open and removes them when closed', () => {
    const page = fakePage();
    page.win.scrollY = 30;
    useAppViewport(page.env);
    page.runFrames();
    page.resize({ height: 500.4, offsetTop: -3 });
    expect(root.style.getPropertyValue(HEIGHT_PROPERTY)).toBe('500px');
    expect(root.style.getPropertyValue(TOP_PROPERTY)).toBe('0px');
    expect(page.win.scrollTo).toHaveBeenCalledWith(0, 0);
    page.resize({ height: 500, offsetTop: 12.6 });
    expect(root.style.getPropertyValue(TOP_PROPERTY)).toBe('13px');
    page.resize({ height: 844, offsetTop: 0 });
    expect(keyboardOpen()).toBe(false);
    expect(root.style.getPropertyValue(HEIGHT_PROPERTY)).toBe('');
    expect(root.style.getPropertyValue(TOP_PROPERTY)).toBe('');
  });

  it('a width change of more than 80 px forgets the tallest height, a smaller one keeps it', () => {
    const page = fakePage();
    useAppViewport(page.env);
    page.runFrames();
    page.resize({ width: 450, height: 600 });
    expect(keyboardOpen()).toBe(true);
    page.win.innerHeight = 600;
    page.resize({ width: 540, height: 600 });
    expect(keyboardOpen()).toBe(false);
  });

  it('a desktop window made more than 120 px shorter counts as an open keyboard', () => {
    const page = fakePage({ width: 1280, height: 800 });
    useAppViewport(page.env);
    page.runFrames();
    page.win.innerHeight = 640;
    page.resize({ height: 640 });
    expect(keyboardOpen()).toBe(true);
    expect(root.style.getPropertyValue(HEIGHT_PROPERTY)).toBe('640px');
  });

  it('without a visual viewport never opens', () => {
    const page = fakePage({ visual: false });
    useAppViewport(page.env);
    page.win.innerHeight = 300;
    page.windowTarget.dispatchEvent(new Event('resize'));
    page.runFrames();
    expect(keyboardOpen()).toBe(false);
  });

  it('bursts of resize events measure once per frame', () => {
    const page = fakePage();
    useAppViewport(page.env);
    page.runFrames();
    page.visual.height = 500;
    for (let i = 0; i < 5; i += 1) page.viewportTarget.dispatchEvent(new Event('resize'));
    expect(page.frames.size).toBe(1);
  });

  it('late changes measure again after 120, 360 and 900 ms', () => {
    vi.useFakeTimers();
    const page = fakePage();
    useAppViewport(page.env);
    page.runFrames();
    page.windowTarget.dispatchEvent(new Event('pageshow'));
    page.runFrames();
    page.visual.height = 500;
    vi.advanceTimersByTime(119);
    expect(keyboardOpen()).toBe(false);
    vi.advanceTimersByTime(1);
    expect(keyboardOpen()).toBe(true);
    page.visual.height = 844;
    vi.advanceTimersByTime(240);
    expect(keyboardOpen()).toBe(false);
  });

  it('cleanup removes listeners, pending work and what it wrote, and forgets the tallest height', () => {
    vi.useFakeTimers();
    const page = fakePage();
    const stop = useAppViewport(page.env);
    page.runFrames();
    page.resize({ height: 500 });
    page.windowTarget.dispatchEvent(new Event('focus'));
    expect(keyboardOpen()).toBe(true);
    stop();
    expect(keyboardOpen()).toBe(false);
    expect(root.style.getPropertyValue(HEIGHT_PROPERTY)).toBe('');
    expect(page.frames.size).toBe(0);
    vi.advanceTimersByTime(1000);
    expect(keyboardOpen()).toBe(false);
    expect(page.win.removeEventListener).toHaveBeenCalledTimes(page.win.addEventListener.mock.calls.length);
    page.resize({ height: 500 });
    expect(keyboardOpen()).toBe(false);
    // The window itself is now 500 px high: a fresh tracker has no taller height to compare with.
    page.win.innerHeight = 500;
    const again = useAppViewport(page.env);
    page.runFrames();
    expect(keyboardOpen()).toBe(false);
    again();
  });
});

describe('the focus check', () => {
  /** A scrolling list 0..844 px with a field at the given box; the keyboard leaves 0..500 visible. */
  function scene(field: { top: number; bottom: number }, padding = { top: 0, bottom: 0 }) {
    const scroller = document.createElement('div');
    scroller.style.overflowY = 'auto';
    scroller.style.scrollPaddingTop = `${padding.top}px`;
    scroller.style.scrollPaddingBottom = `${padding.bottom}px`;
    Object.defineProperty(scroller, 'scrollHeight', { value: 3000 });
    Object.defineProperty(scroller, 'clientHeight', { value: 844 });
    scroller.getBoundingClientRect = () => DOMRect.fromRect({ x: 0, y: 0, width: 390, height: 844 });
    const scrollBy = vi.fn();
    scroller.scrollBy = scrollBy as unknown as HTMLElement['scrollBy'];
    const input = document.createElement('input');
    input.getBoundingClientRect = () =>
      DOMRect.fromRect({ x: 0, y: field.top, width: 300, height: field.bottom - field.top });
    scroller.appendChild(input);
    document.body.appendChild(scroller);
    return { scroller, input, scrollBy };
  }

  async function openKeyboard(page: ReturnType<typeof fakePage>) {
    useAppViewport(page.env);
    page.runFrames();
    page.resize({ height: 500 });
  }

  it.each([
    ['a low field ends 12 px above the band', { top: 700, bottom: 740 }, { top: 0, bottom: 0 }, 740 - 488],
    [
      'the scroll padding below adds to the margin',
      { top: 700, bottom: 740 },
      { top: 0, bottom: 30 },
      740 - 458,
    ],
    [
      'a field taller than the band aligns its top 8 px below',
      { top: 300, bottom: 1000 },
      { top: 0, bottom: 0 },
      292,
    ],
    ['the scroll padding above moves that top', { top: 300, bottom: 1000 }, { top: 20, bottom: 0 }, 272],
  ])('%s', async (_name, box, padding, offset) => {
    vi.useFakeTimers();
    const page = fakePage();
    const { input, scrollBy } = scene(box, padding);
    await openKeyboard(page);
    input.focus();
    vi.advanceTimersByTime(80);
    page.runFrames();
    expect(scrollBy).toHaveBeenCalledTimes(1);
    expect(scrollBy.mock.calls[0]![0].top).toBeCloseTo(offset);
  });

  it('waits 80 ms after the last request, and does nothing again for the same field and height', async () => {
    vi.useFakeTimers();
    const page = fakePage();
    const { input, scrollBy } = scene({ top: 700, bottom: 740 });
    await openKeyboard(page);
    input.focus();
    vi.advanceTimersByTime(79);
    document.dispatchEvent(new FocusEvent('focusin'));
    vi.advanceTimersByTime(79);
    page.runFrames();
    expect(scrollBy).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    page.runFrames();
    expect(scrollBy).toHaveBeenCalledTimes(1);
    document.dispatchEvent(new FocusEvent('focusin'));
    vi.advanceTimersByTime(80);
    page.runFrames();
    expect(scrollBy).toHaveBeenCalledTimes(1);
    page.resize({ height: 480 });
    vi.advanceTimersByTime(80);
    page.runFrames();
    expect(scrollBy).toHaveBeenCalledTimes(2);
  });

  it('does nothing for a field already in view or while the keyboard is closed', async () => {
    vi.useFakeTimers();
    const page = fakePage();
    const { input, scrollBy } = scene({ top: 100, bottom: 140 });
    useAppViewport(page.env);
    page.runFrames();
    input.focus();
    vi.advanceTimersByTime(80);
    page.runFrames();
    page.resize({ height: 500 });
    vi.advanceTimersByTime(80);
    page.runFrames();
    expect(scrollBy).not.toHaveBeenCalled();
  });
});
