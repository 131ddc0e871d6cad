/**
 * Moving board cards with a finger. A held finger on a card opens its sheet; moving on closes the
 * sheet and lifts the card, which then follows the finger over the columns. Lifting the finger drops
 * it before or after the card under it, or at the end of the column under it. The strip and a
 * column's card list scroll while the finger is near their edges.
 */
import { getCurrentScope, onScopeDispose, shallowRef, type CSSProperties, type Ref } from 'vue';
import { impactTick, isCoarsePointer, LONG_PRESS_MS, PRESS_SLOP_PX, swallowNextClick } from '@shell';
import type { DropEdge } from '../dnd/dropRules';

export const EDGE_SCROLL_PX = 64;
export const EDGE_SCROLL_STEP_PX = 10;
export const LIFT_LAYER = 320;
export const LIFT_SCALE = 1.03;

export interface BoardTouchOptions {
  /** The board's horizontally scrolling strip, holding the columns. */
  strip: Readonly<Ref<HTMLElement | null | undefined>>;
  onLongPress(id: string): void;
  onLift(): void;
  onMove(drop: { sourceId: string; toKey: string }): void;
  onReorder(drop: { sourceId: string; toKey: string; targetId: string; edge: DropEdge }): void;
}

export interface BoardTouch {
  draggingId: Readonly<Ref<string | null>>;
  overColumn: Readonly<Ref<string | null>>;
  overCard: Readonly<Ref<string | null>>;
  edge: Readonly<Ref<DropEdge | null>>;
  lift: Readonly<Ref<CSSProperties | null>>;
  onTouchStart(event: TouchEvent): void;
  onTouchMove(event: TouchEvent): void;
  onTouchEnd(): void;
}

interface Press {
  id: string;
  x: number;
  y: number;
  box: DOMRect;
}

const spans = (low: number, high: number, value: number) => value >= low && value <= high;

export function useBoardTouch(options: BoardTouchOptions): BoardTouch {
  const draggingId = shallowRef<string | null>(null);
  const overColumn = shallowRef<string | null>(null);
  const overCard = shallowRef<string | null>(null);
  const edge = shallowRef<DropEdge | null>(null);
  const lift = shallowRef<CSSProperties | null>(null);

  let press: Press | null = null;
  let longPressed = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let releaseSwallow: (() => void) | null = null;

  function reset() {
    releaseSwallow?.();
    releaseSwallow = null;
    clearTimeout(timer);
    press = null;
    longPressed = false;
    draggingId.value = null;
    overColumn.value = null;
    overCard.value = null;
    edge.value = null;
    lift.value = null;
  }

  function liftStyle(start: DOMRect, dx: number, dy: number): CSSProperties {
    return {
      position: 'fixed',
      left: `${start.left}px`,
      top: `${start.top}px`,
      width: `${start.width}px`,
      zIndex: LIFT_LAYER,
      pointerEvents: 'none',
      transform: `translate(${dx}px, ${dy}px) scale(${LIFT_SCALE})`,
      boxShadow: 'var(--shadow-drag)',
    };
  }

  /** The column and card under the finger; a finger beside every column keeps the last column. */
  function track(x: number, y: number, draggedId: string) {
    const strip = options.strip.value;
    if (!strip) return;
    const columns = [...strip.querySelectorAll<HTMLElement>('[data-col-key]')];
    const column = columns.find((element) => {
      const box = element.getBoundingClientRect();
      return spans(box.left, box.right, x);
    });
    if (!column) return;
    overColumn.value = column.dataset.colKey ?? '';
    let card: string | null = null;
    let cardEdge: DropEdge | null = null;
    for (const element of column.querySelectorAll<HTMLElement>('[data-card-id]')) {
      const id = element.dataset.cardId;
      if (!id || id === draggedId) continue;
      const box = element.getBoundingClientRect();
      if (!spans(box.top, box.bottom, y)) continue;
      card = id;
      cardEdge = y < box.top + box.height / 2 ? 'top' : 'bottom';
      break;
    }
    overCard.value = card;
    edge.value = cardEdge;
    scrollNear(strip, column, x, y);
  }

  function scrollNear(strip: HTMLElement, column: HTMLElement, x: number, y: number) {
    const stripBox = strip.getBoundingClientRect();
    if (x < stripBox.left + EDGE_SCROLL_PX) strip.scrollLeft -= EDGE_SCROLL_STEP_PX;
    else if (x > stripBox.right - EDGE_SCROLL_PX) strip.scrollLeft += EDGE_SCROLL_STEP_PX;
    const list = column.querySelector<HTMLElement>('[data-col-scroll]');
    if (!list) return;
    const listBox = list.getBoundingClientRect();
    if (y < listBox.top + EDGE_SCROLL_PX) list.scrollTop -= EDGE_SCROLL_STEP_PX;
    else if (y > listBox.bottom - EDGE_SCROLL_PX) list.scrollTop += EDGE_SCROLL_STEP_PX;
  }

  function onTouchStart(event: TouchEvent) {
    if (!isCoarsePointer || event.touches.length !== 1) return;
    const target = event.target instanceof Element ? event.target : null;
    const card = target?.closest<HTMLElement>('[data-card-id]');
    const id = card?.dataset.cardId;
    if (!card || !id) return;
    reset();
    const touch = event.touches[0]!;
    press = { id, x: touch.clientX, y: touch.clientY, box: card.getBoundingClientRect() };
    timer = setTimeout(() => {
      longPressed = true;
      impactTick('medium');
      releaseSwallow = swallowNextClick();
      options.onLongPress(id);
    }, LONG_PRESS_MS);
  }

  function onTouchMove(event: TouchEvent) {
    const touch = event.touches[0];
    if (!press || !touch) return;
    if (!longPressed) {
      if (
        Math.abs(touch.clientX - press.x) > PRESS_SLOP_PX ||
        Math.abs(touch.clientY - press.y) > PRESS_SLOP_PX
      )
        reset();
      return;
    }
    if (event.cancelable) event.preventDefault();
    if (draggingId.value === null) {
      draggingId.value = press.id;
      options.onLift();
    }
    lift.value = liftStyle(press.box, touch.clientX - press.x, touch.clientY - press.y);
    track(touch.clientX, touch.clientY, press.id);
  }

  function onTouchEnd() {
    const sourceId = draggingId.value;
    const toKey = overColumn.value;
    const targetId = overCard.value;
    const targetEdge = edge.value;
    reset();
    if (sourceId === null || toKey === null) return;
    if (targetId !== null && targetEdge !== null)
      options.onReorder({ sourceId, toKey, targetId, edge: targetEdge });
    else options.onMove({ sourceId, toKey });
  }

  if (getCurrentScope()) onScopeDispose(reset);

  return { draggingId, overColumn, overCard, edge, lift, onTouchStart, onTouchMove, onTouchEnd };
}
