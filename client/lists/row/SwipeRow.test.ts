// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { h, nextTick } from 'vue';
import { cleanup, render } from '@testing-library/vue';

const ticks = vi.hoisted(() => ({ selection: vi.fn() }));
vi.mock('@shell', () => ({ isCoarsePointer: true, selectionTick: ticks.selection }));

import SwipeRow from './SwipeRow.vue';
import { SWIPE_MAX_PX } from './swipeGesture';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  ticks.selection.mockClear();
});
beforeEach(() => vi.useFakeTimers());

function mount(props: Record<string, unknown> = {}) {
  const events = { schedule: vi.fn(), select: vi.fn(), actions: vi.fn() };
  const { container } = render(SwipeRow, {
    props: { ...props, onSchedule: events.schedule, onSelect: events.select, onActions: events.actions },
    slots: { default: () => h('span', 'row') },
  });
  const root = container.firstElementChild as HTMLElement;
  const surface = root.querySelector<HTMLElement>('[data-swipe-surface]')!;
  return { root, surface, events };
}

function touch(target: HTMLElement, type: string, x: number, y: number) {
  const point = { clientX: x, clientY: y, identifier: 0, target };
  const list = type === 'touchend' || type === 'touchcancel' ? [] : [point];
  const event = new TouchEvent(type, {
    bubbles: true,
    cancelable: true,
    touches: list as unknown as Touch[],
    changedTouches: [point] as unknown as Touch[],
  });
  target.dispatchEvent(event);
  return event;
}

/** Moves the finger through the points from (100, 100), then lifts it with `end`. */
function swipe(root: HTMLElement, points: [number, number][], end = 'touchend') {
  touch(root, 'touchstart', 100, 100);
  for (const [x, y] of points) touch(root, 'touchmove', 100 + x, 100 + y);
  touch(root, end, 0, 0);
}

const offsetOf = (surface: HTMLElement) => {
  const match = /translateX\((-?[\d.]+)px\)/.exec(surface.style.transform);
  return match ? Number(match[1]) : 0;
};

const shownPanels = (root: HTMLElement) =>
  [...root.querySelectorAll<HTMLElement>('.swipe-row__panel')]
    .filter((panel) => panel.style.display !== 'none')
    .map((panel) => [...panel.classList].find((name) => name.startsWith('is-')));

describe('a row swipe', () => {
  it.each([
    [
      '63 px right',
      [
        [40, 0],
        [63, 0],
      ],
      'touchend',
      {},
      null,
    ],
    [
      '64 px right',
      [
        [40, 0],
        [64, 0],
      ],
      'touchend',
      {},
      'schedule',
    ],
    [
      '64 px right, cancelled',
      [
        [40, 0],
        [64, 0],
      ],
      'touchcancel',
      {},
      'schedule',
    ],
    [
      '70 px left',
      [
        [-20, 0],
        [-70, 0],
      ],
      'touchend',
      {},
      'select',
    ],
    [
      '70 px left on an actions row',
      [
        [-20, 0],
        [-70, 0],
      ],
      'touchend',
      { endAction: 'actions' },
      'actions',
    ],
    [
      '10 px down, then 100 px sideways',
      [
        [0, 10],
        [100, 10],
      ],
      'touchend',
      {},
      null,
    ],
    [
      'right on a row without start action',
      [
        [20, 0],
        [120, 0],
      ],
      'touchend',
      { startAction: 'none' },
      null,
    ],
    [
      'left on a row without start action',
      [
        [-20, 0],
        [-120, 0],
      ],
      'touchend',
      { startAction: 'none' },
      'select',
    ],
  ] as const)('%s', (_name, points, end, props, outcome) => {
    const { root, events } = mount(props);
    swipe(root, points as unknown as [number, number][], end);
    for (const [name, spy] of Object.entries(events))
      expect(spy).toHaveBeenCalledTimes(name === outcome ? 1 : 0);
    expect(ticks.selection).toHaveBeenCalledTimes(outcome ? 1 : 0);
  });

  it('holds a row without start action still while the finger goes right', async () => {
    const { root, surface } = mount({ startAction: 'none' });
    touch(root, 'touchstart', 100, 100);
    const move = touch(root, 'touchmove', 160, 100);
    expect(offsetOf(surface)).toBe(0);
    expect(move.defaultPrevented).toBe(true);
  });

  it('follows the finger with resistance past the threshold and never reaches the limit', async () => {
    const { root, surface } = mount();
    touch(root, 'touchstart', 100, 100);
    touch(root, 'touchmove', 140, 100);
    await nextTick();
    expect(offsetOf(surface)).toBe(40);
    touch(root, 'touchmove', 400, 100);
    await nextTick();
    expect(offsetOf(surface)).toBeGreaterThan(64);
    expect(offsetOf(surface)).toBeLessThan(SWIPE_MAX_PX);
  });

  it('leaves a vertical move to the page and shows the panels only while swiping', async () => {
    const { root, surface } = mount();
    touch(root, 'touchstart', 100, 100);
    const scroll = touch(root, 'touchmove', 103, 140);
    expect(scroll.defaultPrevented).toBe(false);
    expect(offsetOf(surface)).toBe(0);
    touch(root, 'touchend', 0, 0);

    touch(root, 'touchstart', 100, 100);
    touch(root, 'touchmove', 150, 100);
    await nextTick();
    expect(shownPanels(root)).toEqual(['is-start']);
    touch(root, 'touchend', 0, 0);
    await nextTick();
    expect(offsetOf(surface)).toBe(0);
    expect(shownPanels(root)).toEqual([]);
    vi.advanceTimersByTime(199);
    await nextTick();
    expect(root.querySelectorAll('.swipe-row__panel')).toHaveLength(2);
    vi.advanceTimersByTime(1);
    await nextTick();
    expect(root.querySelectorAll('.swipe-row__panel')).toHaveLength(0);
  });
});
