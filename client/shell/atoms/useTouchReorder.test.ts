// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, shallowRef } from 'vue';

const pointer = vi.hoisted(() => ({ coarse: true }));
const haptics = vi.hoisted(() => ({ impactTick: vi.fn(), selectionTick: vi.fn() }));
vi.mock('./pointer', () => ({
  get isCoarsePointer() {
    return pointer.coarse;
  },
}));
vi.mock('./haptics', () => haptics);

import { useTouchReorder, type TouchReorderOptions } from './useTouchReorder';

const ROW_TOP = 100;
const ROW_HEIGHT = 44;
const ROW_STEP = 48;

function box(top: number, height: number, left = 0, width = 400): DOMRect {
  return { top, bottom: top + height, left, right: left + width, width, height, x: left, y: top } as DOMRect;
}

/** A scrolling list: rows of group "g" (and "other" where named), laid out 48 px apart. */
function buildList(groups: string[], sectionAt?: number) {
  const scroller = document.createElement('div');
  const container = document.createElement('div');
  scroller.append(container);
  document.body.append(scroller);
  scroller.getBoundingClientRect = () => box(0, 800);
  groups.forEach((group, index) => {
    const row = document.createElement('div');
    row.dataset.rid = `r${index}`;
    row.dataset.rgroup = group;
    row.textContent = `row ${index}`;
    row.getBoundingClientRect = () => box(ROW_TOP + index * ROW_STEP - scroller.scrollTop, ROW_HEIGHT);
    container.append(row);
  });
  if (sectionAt !== undefined) {
    const section = document.createElement('div');
    section.dataset.sectionKey = 'h1';
    section.getBoundingClientRect = () => box(sectionAt - scroller.scrollTop, 40);
    container.append(section);
  }
  return {
    scroller,
    container,
    row: (index: number) => container.querySelector<HTMLElement>(`[data-rid="r${index}"]`)!,
  };
}

function touch(target: Element, type: string, x: number, y: number, fingers = 1) {
  const point = { clientX: x, clientY: y, identifier: 0, target };
  const list = type === 'touchend' || type === 'touchcancel' ? [] : Array(fingers).fill(point);
  const event = new TouchEvent(type, {
    bubbles: true,
    cancelable: true,
    touches: list as unknown as Touch[],
    changedTouches: [point] as unknown as Touch[],
  });
  return event;
}

function setUp(
  groups = ['g', 'g', 'g', 'g', 'g'],
  extra: Partial<TouchReorderOptions> = {},
  sectionAt?: number,
) {
  const list = buildList(groups, sectionAt);
  const calls = {
    onLongPress: vi.fn(),
    onMenuClose: vi.fn(),
    onReorder: vi.fn(),
    onSectionDrop: vi.fn(),
  };
  const scope = effectScope();
  const reorder = scope.run(() =>
    useTouchReorder({
      container: shallowRef(list.container),
      scroller: () => list.scroller,
      ...calls,
      ...extra,
    }),
  )!;
  // Bound as a list binds them.
  list.container.addEventListener('touchstart', reorder.onTouchStart, { passive: true });
  list.container.addEventListener('touchmove', reorder.onTouchMove);
  list.container.addEventListener('touchend', reorder.onTouchEnd);
  list.container.addEventListener('touchcancel', reorder.onTouchEnd);
  const fire = (
    type: 'touchstart' | 'touchmove' | 'touchend' | 'touchcancel',
    target: Element,
    x: number,
    y: number,
    fingers = 1,
  ) => {
    const event = touch(target, type, x, y, fingers);
    target.dispatchEvent(event);
    return event;
  };
  /** Holds row `index` until the press completes and lifts it with a first small move. */
  const lift = (index: number) => {
    const y = ROW_TOP + index * ROW_STEP + 20;
    fire('touchstart', list.row(index), 50, y);
    vi.advanceTimersByTime(500);
    fire('touchmove', list.row(index), 50, y + 2);
    vi.advanceTimersToNextFrame();
    return y;
  };
  return { ...list, calls, reorder, fire, lift, scope };
}

beforeEach(() => {
  pointer.coarse = true;
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'],
  });
  Object.defineProperty(window, 'innerHeight', { configurable: true, value: 800 });
});
afterEach(() => {
  vi.useRealTimers();
  haptics.impactTick.mockClear();
  document.body.innerHTML = '';
  vi.unstubAllGlobals();
});

describe('a long press', () => {
  it('never arms with a mouse', () => {
    pointer.coarse = false;
    const { fire, row, calls } = setUp();
    fire('touchstart', row(1), 50, 170);
    vi.advanceTimersByTime(1_000);
    expect(calls.onLongPress).not.toHaveBeenCalled();
  });

  it.each([
    ['not armable', { armable: () => false }, 1],
    ['two fingers', {}, 2],
  ])('is ignored when %s', (_name, extra, fingers) => {
    const { fire, row, calls } = setUp(undefined, extra);
    fire('touchstart', row(1), 50, 170, fingers);
    vi.advanceTimersByTime(1_000);
    expect(calls.onLongPress).not.toHaveBeenCalled();
  });

  it('completes after 500 ms with one medium tick and swallows the next click within 700 ms', () => {
    const { fire, row, calls } = setUp();
    fire('touchstart', row(1), 50, 170);
    vi.advanceTimersByTime(499);
    expect(calls.onLongPress).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(calls.onLongPress).toHaveBeenCalledExactlyOnceWith('r1');
    expect(haptics.impactTick).toHaveBeenCalledExactlyOnceWith('medium');
    fire('touchend', row(1), 50, 170);
    const opened = vi.fn();
    row(1).addEventListener('click', opened);
    row(1).click();
    expect(opened).not.toHaveBeenCalled();
    row(1).click();
    expect(opened).toHaveBeenCalledOnce();
  });

  it('stops swallowing clicks 700 ms after the finger lifts', () => {
    const { fire, row } = setUp();
    fire('touchstart', row(1), 50, 170);
    vi.advanceTimersByTime(500);
    fire('touchend', row(1), 50, 170);
    vi.advanceTimersByTime(700);
    const opened = vi.fn();
    row(1).addEventListener('click', opened);
    row(1).click();
    expect(opened).toHaveBeenCalledOnce();
  });

  it('swallows the click of a finger held long after the press completed', () => {
    const { fire, row } = setUp();
    fire('touchstart', row(1), 50, 170);
    vi.advanceTimersByTime(500 + 2_000);
    fire('touchend', row(1), 50, 170);
    vi.advanceTimersByTime(100);
    const opened = vi.fn();
    row(1).addEventListener('click', opened);
    row(1).click();
    expect(opened).not.toHaveBeenCalled();
  });

  it('is cancelled by an 11 px move within the hold', () => {
    const { fire, row, calls } = setUp();
    fire('touchstart', row(1), 50, 170);
    vi.advanceTimersByTime(300);
    const move = fire('touchmove', row(1), 50, 181);
    vi.advanceTimersByTime(500);
    expect(calls.onLongPress).not.toHaveBeenCalled();
    expect(move.defaultPrevented).toBe(false);
  });

  it('leaves the sheet open and the page scrolling when the row may not move', () => {
    const { fire, row, calls, reorder } = setUp(undefined, { canReorder: () => false });
    fire('touchstart', row(1), 50, 170);
    vi.advanceTimersByTime(500);
    const move = fire('touchmove', row(1), 50, 230);
    expect(move.defaultPrevented).toBe(false);
    expect(calls.onMenuClose).not.toHaveBeenCalled();
    expect(reorder.draggingId.value).toBeNull();
  });
});

describe('a finger drag', () => {
  it('closes the sheet, lifts the row and prevents scrolling', () => {
    const { fire, row, calls, reorder } = setUp();
    fire('touchstart', row(1), 50, 170);
    vi.advanceTimersByTime(500);
    const move = fire('touchmove', row(1), 50, 175);
    expect(move.defaultPrevented).toBe(true);
    expect(calls.onMenuClose).toHaveBeenCalledOnce();
    expect(reorder.draggingId.value).toBe('r1');
  });

  it.each([
    ['two rows down', 1, 2 * ROW_STEP + 4, ['r4', 'top'], { r2: -ROW_STEP, r3: -ROW_STEP }],
    ['past the last row', 1, 6 * ROW_STEP, ['r4', 'bottom'], { r2: -ROW_STEP, r3: -ROW_STEP, r4: -ROW_STEP }],
    ['one row up', 3, -ROW_STEP - 4, ['r2', 'top'], { r2: ROW_STEP }],
    ['to the top', 3, -3 * ROW_STEP - 4, ['r0', 'top'], { r0: ROW_STEP, r1: ROW_STEP, r2: ROW_STEP }],
  ] as const)(
    '%s commits next to the right row',
    (_name, index, distance, [target, edge], expectedShifts) => {
      const { fire, row, calls, reorder, lift, scroller } = setUp();
      scroller.getBoundingClientRect = () => box(-1_000, 3_000);
      const y = lift(index);
      fire('touchmove', row(index), 50, y + distance);
      vi.advanceTimersToNextFrame();
      expect(Object.fromEntries(reorder.shifts.value)).toEqual(expectedShifts);
      expect(row(index).style.translate).toBe(`0 ${distance}px`);
      fire('touchend', row(index), 50, y + distance);
      vi.advanceTimersByTime(160);
      expect(calls.onReorder).toHaveBeenCalledExactlyOnceWith(`r${index}`, target, edge);
    },
  );

  it('shifts only the rows it passed, and those glide back when it turns', () => {
    const { fire, row, reorder, lift, scroller } = setUp();
    scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    const y = lift(0);
    fire('touchmove', row(0), 50, y + 3 * ROW_STEP + 4);
    vi.advanceTimersToNextFrame();
    expect(Object.fromEntries(reorder.shifts.value)).toEqual({ r1: -ROW_STEP, r2: -ROW_STEP, r3: -ROW_STEP });
    fire('touchmove', row(0), 50, y + ROW_STEP + 4);
    vi.advanceTimersToNextFrame();
    expect(Object.fromEntries(reorder.shifts.value)).toEqual({ r1: -ROW_STEP, r2: 0, r3: 0 });
  });

  it('commits on a cancelled touch as on a lifted finger', () => {
    const { fire, row, calls, lift, scroller } = setUp();
    scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    const y = lift(1);
    fire('touchmove', row(1), 50, y + 2 * ROW_STEP + 4);
    vi.advanceTimersToNextFrame();
    fire('touchcancel', row(1), 50, y + 2 * ROW_STEP + 4);
    vi.advanceTimersByTime(160);
    expect(calls.onReorder).toHaveBeenCalledExactlyOnceWith('r1', 'r4', 'top');
  });

  it('commits nothing when released where it started', () => {
    const { fire, row, calls, reorder, lift } = setUp();
    const y = lift(2);
    fire('touchmove', row(2), 50, y + 60);
    vi.advanceTimersToNextFrame();
    fire('touchmove', row(2), 50, y + 5);
    vi.advanceTimersToNextFrame();
    fire('touchend', row(2), 50, y + 5);
    vi.advanceTimersByTime(2_000);
    expect(calls.onReorder).not.toHaveBeenCalled();
    expect(reorder.draggingId.value).toBeNull();
    expect(row(2).style.translate).toBe('');
  });

  it('drops onto a section under the finger, the row gliding back to its place', () => {
    const { fire, row, calls, reorder, lift, scroller } = setUp(undefined, {}, 420);
    scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    const y = lift(0);
    fire('touchmove', row(0), 50, 430);
    vi.advanceTimersToNextFrame();
    expect(reorder.overSection.value).toBe('h1');
    expect(reorder.shifts.value.size).toBe(0);
    fire('touchend', row(0), 50, 430);
    expect(row(0).style.translate).toBe('0 0px');
    vi.advanceTimersByTime(160);
    expect(calls.onSectionDrop).toHaveBeenCalledExactlyOnceWith('r0', 'h1');
    expect(calls.onReorder).not.toHaveBeenCalled();
    expect(y).toBe(120);
  });

  it('never shifts rows of another group', () => {
    const { fire, row, reorder, lift, scroller } = setUp(['g', 'other', 'g', 'other', 'g']);
    scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    const y = lift(0);
    fire('touchmove', row(0), 50, y + 4 * ROW_STEP + 4);
    vi.advanceTimersToNextFrame();
    expect([...reorder.shifts.value.keys()].sort()).toEqual(['r2', 'r4']);
  });

  it('scrolls 10 px per frame while the finger rests 30 px above the bottom edge', () => {
    const { fire, row, lift, scroller } = setUp();
    const y = lift(1);
    fire('touchmove', row(1), 50, 770);
    vi.advanceTimersToNextFrame();
    expect(scroller.scrollTop).toBe(10);
    vi.advanceTimersToNextFrame();
    expect(scroller.scrollTop).toBe(20);
    // The row follows the finger and the scrolling.
    expect(row(1).style.translate).toBe(`0 ${770 - y + 20}px`);
  });

  it('resets once the list redraws after the commit, and after 900 ms at the latest', async () => {
    const first = setUp();
    first.scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    let y = first.lift(1);
    first.fire('touchmove', first.row(1), 50, y + 2 * ROW_STEP);
    vi.advanceTimersToNextFrame();
    first.fire('touchend', first.row(1), 50, y + 2 * ROW_STEP);
    vi.advanceTimersByTime(160);
    expect(first.reorder.draggingId.value).toBe('r1');
    first.container.append(first.row(1));
    await Promise.resolve();
    expect(first.reorder.draggingId.value).toBeNull();
    expect(first.row(1).style.translate).toBe('');

    document.body.innerHTML = '';
    const second = setUp();
    second.scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    y = second.lift(1);
    second.fire('touchmove', second.row(1), 50, y + 2 * ROW_STEP);
    vi.advanceTimersToNextFrame();
    second.fire('touchend', second.row(1), 50, y + 2 * ROW_STEP);
    vi.advanceTimersByTime(160 + 899);
    expect(second.reorder.draggingId.value).toBe('r1');
    vi.advanceTimersByTime(1);
    expect(second.reorder.draggingId.value).toBeNull();
  });

  it('skips the settle glide under reduced motion', () => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query.includes('reduced-motion') }));
    const { fire, row, calls, lift, scroller } = setUp();
    scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    const y = lift(1);
    fire('touchmove', row(1), 50, y + 2 * ROW_STEP);
    vi.advanceTimersToNextFrame();
    fire('touchend', row(1), 50, y + 2 * ROW_STEP);
    expect(row(1).style.transition).toBe('none');
    vi.advanceTimersByTime(0);
    expect(calls.onReorder).toHaveBeenCalledOnce();
  });

  it('ignores a new press while a drop settles, and resets when its owner goes', () => {
    const { fire, row, calls, lift, scope, reorder, scroller } = setUp();
    scroller.getBoundingClientRect = () => box(-1_000, 3_000);
    const y = lift(1);
    fire('touchmove', row(1), 50, y + 2 * ROW_STEP);
    vi.advanceTimersToNextFrame();
    fire('touchend', row(1), 50, y + 2 * ROW_STEP);
    fire('touchstart', row(3), 50, 270);
    vi.advanceTimersByTime(100);
    scope.stop();
    vi.advanceTimersByTime(1_000);
    expect(calls.onLongPress).toHaveBeenCalledTimes(1);
    expect(calls.onReorder).not.toHaveBeenCalled();
    expect(reorder.draggingId.value).toBeNull();
  });
});
