// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { h, nextTick } from 'vue';
import { cleanup, render } from '@testing-library/vue';
import { makeItem } from '@core/testing';
import BoardView from './BoardView.vue';

const haptics = vi.hoisted(() => ({ impactTick: vi.fn() }));
vi.mock('@shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@shell')>()),
  isCoarsePointer: true,
  impactTick: haptics.impactTick,
}));

// A phone-sized strip: columns 280 px wide and 12 px apart from x = 12; cards 52 px tall and 60 px
// apart from y = 100 inside a card list that spans y = 60 to 780.
const STRIP = { left: 0, right: 390, top: 0, bottom: 844 };
const COLUMN_LEFT = 12;
const COLUMN_STEP = 292;
const COLUMN_WIDTH = 280;
const LIST = { top: 60, bottom: 780 };
const CARD_TOP = 100;
const CARD_STEP = 60;
const CARD_HEIGHT = 52;

function rect(left: number, top: number, width: number, height: number): DOMRect {
  return { left, top, width, height, right: left + width, bottom: top + height, x: left, y: top } as DOMRect;
}

function layOut(element: Element): DOMRect {
  const strip = element.closest<HTMLElement>('.board-view');
  const column = element.closest<HTMLElement>('[data-col-key]');
  const list = column?.querySelector<HTMLElement>('[data-col-scroll]');
  if (!strip) return rect(0, 0, 0, 0);
  const columns = [...strip.querySelectorAll('[data-col-key]')];
  const left = column ? COLUMN_LEFT + columns.indexOf(column) * COLUMN_STEP - strip.scrollLeft : 0;
  if (element.matches('[data-card-id]')) {
    const cards = [...column!.querySelectorAll('[data-card-id]')];
    const top = CARD_TOP + cards.indexOf(element) * CARD_STEP - (list?.scrollTop ?? 0);
    return rect(left + 8, top, COLUMN_WIDTH - 16, CARD_HEIGHT);
  }
  if (element.matches('[data-col-scroll]')) return rect(left, LIST.top, COLUMN_WIDTH, LIST.bottom - LIST.top);
  if (element.matches('[data-col-key]')) return rect(left, 20, COLUMN_WIDTH, 800);
  return rect(STRIP.left, STRIP.top, STRIP.right - STRIP.left, STRIP.bottom - STRIP.top);
}

function mountBoard() {
  const groups = [
    {
      key: 'todo',
      items: [makeItem('a', { title: 'A' }), makeItem('b', { title: 'B' }), makeItem('c', { title: 'C' })],
    },
    { key: 'done', items: [makeItem('d', { title: 'D' })] },
  ];
  const view = render(BoardView, {
    props: { groups, board: 'inbox', meta: (key: string) => ({ label: key, color: 'red' }) },
    slots: {
      card: ({ item }: { item: { id: string; title: string } }) => h('span', { class: 'title' }, item.title),
    },
  });
  const card = (id: string) => document.querySelector<HTMLElement>(`[data-card-id="${id}"]`)!;
  const strip = document.querySelector<HTMLElement>('.board-view')!;
  const fire = (type: string, target: Element, x: number, y: number) => {
    const point = { clientX: x, clientY: y, identifier: 0, target };
    const touches = type === 'touchend' || type === 'touchcancel' ? [] : [point];
    const event = new TouchEvent(type, {
      bubbles: true,
      cancelable: true,
      touches: touches as unknown as Touch[],
      changedTouches: [point] as unknown as Touch[],
    });
    target.dispatchEvent(event);
    return event;
  };
  /** A card's centre, and a point `dy` below the top of card `index` of column `column`. */
  const at = (column: number, index: number, dy = CARD_HEIGHT / 2) => ({
    x: COLUMN_LEFT + column * COLUMN_STEP + COLUMN_WIDTH / 2 - strip.scrollLeft,
    y: CARD_TOP + index * CARD_STEP + dy,
  });
  /** Holds card `id` (card `index` of the first column) until the press completes. */
  const hold = (id: string, index: number) => {
    const start = at(0, index);
    fire('touchstart', card(id).querySelector('.title')!, start.x, start.y);
    vi.advanceTimersByTime(500);
    return start;
  };
  return { ...view, card, strip, fire, at, hold };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    return layOut(this);
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  haptics.impactTick.mockClear();
});

describe('holding a board card', () => {
  it('scrolls the board and opens nothing when the finger moves 11 px within the first 500 ms', async () => {
    const { card, fire, at, emitted } = mountBoard();
    const start = at(0, 1);
    fire('touchstart', card('b'), start.x, start.y);
    vi.advanceTimersByTime(300);
    const move = fire('touchmove', card('b'), start.x, start.y + 11);
    vi.advanceTimersByTime(1_000);
    fire('touchmove', card('b'), start.x, start.y + 80);
    fire('touchend', card('b'), start.x, start.y + 80);
    expect(move.defaultPrevented).toBe(false);
    expect(emitted().longpress).toBeUndefined();
    expect(emitted().lift).toBeUndefined();
    expect(emitted().move).toBeUndefined();
    expect(haptics.impactTick).not.toHaveBeenCalled();
  });

  it('opens the sheet after the hold, and the first move lifts the card at its place', async () => {
    const { card, fire, hold, emitted } = mountBoard();
    const start = hold('b', 1);
    expect(emitted().longpress).toEqual([['b']]);
    expect(haptics.impactTick).toHaveBeenCalledTimes(1);
    expect(emitted().lift).toBeUndefined();
    const move = fire('touchmove', card('b'), start.x + 5, start.y + 7);
    await nextTick();
    expect(move.defaultPrevented).toBe(true);
    expect(emitted().lift).toHaveLength(1);
    const style = card('b').style;
    expect(style.position).toBe('fixed');
    expect(style.left).toBe(`${COLUMN_LEFT + 8}px`);
    expect(style.top).toBe(`${CARD_TOP + CARD_STEP}px`);
    expect(style.width).toBe(`${COLUMN_WIDTH - 16}px`);
    expect(style.zIndex).toBe('320');
    expect(style.pointerEvents).toBe('none');
    expect(style.transform).toBe('translate(5px, 7px) scale(1.03)');
  });

  it.each([
    ['at once', 0],
    ['two seconds after the hold', 2_000],
  ])('swallows the click that lifting the finger %s sends', (_, heldOn) => {
    const { card, fire, hold } = mountBoard();
    const start = hold('a', 0);
    vi.advanceTimersByTime(heldOn);
    fire('touchend', card('a'), start.x, start.y);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    card('a').dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
  });
});

describe('dragging a lifted card', () => {
  it.each([
    [
      'the upper half of a card in another column',
      1,
      0,
      10,
      'touchend',
      { kind: 'reorder', toKey: 'done', targetId: 'd', edge: 'top' },
    ],
    [
      'the lower half of a card in another column',
      1,
      0,
      40,
      'touchend',
      { kind: 'reorder', toKey: 'done', targetId: 'd', edge: 'bottom' },
    ],
    [
      'the lower half of a card in its own column',
      0,
      2,
      40,
      'touchend',
      { kind: 'reorder', toKey: 'todo', targetId: 'c', edge: 'bottom' },
    ],
    ['the free space of another column', 1, 3, 20, 'touchend', { kind: 'move', toKey: 'done' }],
    [
      'the free space of another column, the touch cancelled',
      1,
      3,
      20,
      'touchcancel',
      { kind: 'move', toKey: 'done' },
    ],
    [
      'the upper half of a card, the touch cancelled',
      1,
      0,
      10,
      'touchcancel',
      { kind: 'reorder', toKey: 'done', targetId: 'd', edge: 'top' },
    ],
  ] as const)('drops on %s', async (_name, column, index, dy, endType, expected) => {
    const { card, fire, at, hold, emitted } = mountBoard();
    hold('a', 0);
    const point = at(column, index, dy);
    fire('touchmove', card('a'), point.x, point.y);
    fire(endType, card('a'), point.x, point.y);
    const { kind, ...drop } = expected;
    expect(emitted()[kind]).toEqual([[{ sourceId: 'a', ...drop }]]);
    expect(emitted()[kind === 'move' ? 'reorder' : 'move']).toBeUndefined();
  });

  it('shows the edge line on the card under the finger, and a line after the last card over free space', async () => {
    const { card, fire, at, hold, container } = mountBoard();
    hold('a', 0);
    const over = at(0, 1, 40);
    fire('touchmove', card('a'), over.x, over.y);
    await vi.waitFor(() =>
      expect(card('b').querySelector('[data-drop-line]')?.classList).toContain('is-bottom'),
    );
    const free = at(1, 4);
    fire('touchmove', card('a'), free.x, free.y);
    await vi.waitFor(() => expect(card('b').querySelector('[data-drop-line]')).toBeNull());
    const done = container.querySelector('[data-col-key="done"] [data-col-scroll]')!;
    expect(done.lastElementChild?.matches('[data-drop-line]')).toBe(true);
  });

  it('keeps the last column when the finger is beside every column', () => {
    const { card, fire, at, hold, emitted } = mountBoard();
    hold('a', 0);
    const free = at(1, 4);
    fire('touchmove', card('a'), free.x, free.y);
    fire('touchmove', card('a'), COLUMN_LEFT + COLUMN_STEP + COLUMN_WIDTH + 6, free.y);
    fire('touchend', card('a'), COLUMN_LEFT + COLUMN_STEP + COLUMN_WIDTH + 6, free.y);
    expect(emitted().move).toEqual([[{ sourceId: 'a', toKey: 'done' }]]);
  });

  it('never drops the card on itself', () => {
    const { card, fire, hold, emitted } = mountBoard();
    const start = hold('b', 1);
    fire('touchmove', card('b'), start.x, start.y + 3);
    fire('touchend', card('b'), start.x, start.y + 3);
    expect(emitted().reorder).toBeUndefined();
    expect(emitted().move).toEqual([[{ sourceId: 'b', toKey: 'todo' }]]);
  });

  it.each([
    ["near the strip's right edge", 380, 300, 'strip', 'scrollLeft', 10],
    ['near the bottom of the card list', 150, 760, 'list', 'scrollTop', 10],
    ['in the middle', 150, 300, 'list', 'scrollTop', 0],
  ] as const)('scrolls 10 px a move %s', (_name, x, y, which, property, expected) => {
    const { card, fire, hold, strip } = mountBoard();
    hold('a', 0);
    const list = strip.querySelector<HTMLElement>('[data-col-key="todo"] [data-col-scroll]')!;
    const element = which === 'strip' ? strip : list;
    fire('touchmove', card('a'), x, y);
    expect(element[property]).toBe(expected);
  });
});
