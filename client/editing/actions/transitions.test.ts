import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DONE_FALLBACK_MS, listExpandTransition, listFadeTransition } from './transitions';

class FakeAnimation extends EventTarget {
  finish() {
    this.dispatchEvent(new Event('finish'));
  }
  cancel() {
    this.dispatchEvent(new Event('cancel'));
  }
}

function fakeElement() {
  const animations: FakeAnimation[] = [];
  const animate = vi.fn(() => {
    const animation = new FakeAnimation();
    animations.push(animation);
    return animation;
  });
  const el = { animate, style: { overflow: '' }, offsetHeight: 40, scrollHeight: 52 };
  return { el: el as unknown as Element, animate, animations, style: el.style };
}

describe('list transitions', () => {
  let frames: Array<() => void>;
  let reducedMotion: boolean;

  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    reducedMotion = false;
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => frames.push(run));
    vi.stubGlobal('matchMedia', () => ({ matches: reducedMotion }));
  });
  afterEach(() => {
    frames.splice(0).forEach((run) => run());
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('animates three of twenty rows entering in one frame, and three again in the next', () => {
    const rows = Array.from({ length: 20 }, fakeElement);
    const done = vi.fn();
    for (const row of rows) listFadeTransition.onEnter(row.el, done);
    expect(rows.filter((row) => row.animate.mock.calls.length > 0)).toHaveLength(3);
    expect(done).toHaveBeenCalledTimes(17);
    frames.splice(0).forEach((run) => run());
    const later = Array.from({ length: 5 }, fakeElement);
    for (const row of later) listFadeTransition.onEnter(row.el, done);
    expect(later.filter((row) => row.animate.mock.calls.length > 0)).toHaveLength(3);
  });

  it.each([
    ['finish', (animation: FakeAnimation) => animation.finish()],
    ['cancel', (animation: FakeAnimation) => animation.cancel()],
    ['the fallback timer', () => vi.advanceTimersByTime(200 + DONE_FALLBACK_MS)],
  ])('calls done once on %s', (_, end) => {
    const row = fakeElement();
    const done = vi.fn();
    listExpandTransition.onEnter(row.el, done);
    expect(row.style.overflow).toBe('hidden');
    expect(done).not.toHaveBeenCalled();
    end(row.animations[0]!);
    row.animations[0]!.finish();
    row.animations[0]!.cancel();
    vi.advanceTimersByTime(1_000);
    expect(done).toHaveBeenCalledTimes(1);
    expect(row.style.overflow).toBe('');
  });

  it('grows an expanding part to its content height and shrinks a leaving one from its height', () => {
    const row = fakeElement();
    listExpandTransition.onEnter(row.el, () => {});
    listExpandTransition.onLeave(row.el, () => {});
    expect(row.animate.mock.calls[0]).toEqual([
      [
        { height: '0px', opacity: 0 },
        { height: '52px', opacity: 1 },
      ],
      { duration: 200, easing: 'cubic-bezier(0.16, 1, 0.3, 1)' },
    ]);
    expect(row.animate.mock.calls[1]).toEqual([
      [
        { height: '40px', opacity: 1 },
        { height: '0px', opacity: 0 },
      ],
      { duration: 160, easing: 'cubic-bezier(0.4, 0, 0.2, 1)' },
    ]);
  });

  it('calls done at once under reduced motion or without element animation', () => {
    reducedMotion = true;
    const row = fakeElement();
    const done = vi.fn();
    listFadeTransition.onEnter(row.el, done);
    listExpandTransition.onLeave(row.el, done);
    expect(done).toHaveBeenCalledTimes(2);
    expect(row.animate).not.toHaveBeenCalled();
    reducedMotion = false;
    const plain = { style: {} } as unknown as Element;
    listExpandTransition.onEnter(plain, done);
    expect(done).toHaveBeenCalledTimes(3);
  });
});
