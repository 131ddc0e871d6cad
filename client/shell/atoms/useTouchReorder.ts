/**
 * Long press and finger reordering of list rows. A held finger completes a press (one haptic tick,
 * the next click swallowed); moving on lifts the row, the others of its group slide out of its way,
 * and lifting the finger commits a move before or after a row, or onto a section. Positions are
 * measured once when the drag starts; frames only read scroll positions and move rows by transforms.
 */
import { getCurrentScope, onScopeDispose, shallowRef, type Ref } from 'vue';
import { impactTick } from './haptics';
import { isCoarsePointer } from './pointer';

export const LONG_PRESS_MS = 500;
export const PRESS_SLOP_PX = 10;
export const CLICK_SWALLOW_MS = 700;
export const SCROLL_BAND_PX = 76;
export const ASSUMED_ROW_PX = 48;
export const SETTLE_MS = 160;
export const CLEANUP_MS = 900;

export type ReorderEdge = 'top' | 'bottom';

export interface TouchReorderOptions {
  container: Readonly<Ref<HTMLElement | null | undefined>>;
  scroller?: () => HTMLElement | null | undefined;
  armable?: () => boolean;
  canReorder?: () => boolean;
  onLongPress?: (id: string) => void;
  onMenuClose?: () => void;
  onReorder: (sourceId: string, targetId: string, edge: ReorderEdge) => void;
  onSectionDrop?: (id: string, sectionKey: string) => void;
}

export interface TouchReorder {
  draggingId: Readonly<Ref<string | null>>;
  shifts: Readonly<Ref<ReadonlyMap<string, number>>>;
  overSection: Readonly<Ref<string | null>>;
  onTouchStart(event: TouchEvent): void;
  onTouchMove(event: TouchEvent): void;
  onTouchEnd(event?: TouchEvent): void;
}

interface MeasuredRow {
  id: string;
  top: number;
  height: number;
}

interface MeasuredSection {
  key: string;
  top: number;
  bottom: number;
}

const NO_SHIFTS: ReadonlyMap<string, number> = new Map();

function reducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/**
 * Stops and cancels the first click that comes: the click a finger lifted after a long press would
 * otherwise send. The finger may rest on the row for as long as it likes, so the window runs from
 * the call of the returned function (the finger's lift), not from the press: a click arriving late
 * would land on whatever the long press opened under the finger.
 */
export function swallowNextClick(): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const swallow = (event: Event) => {
    event.stopPropagation();
    event.preventDefault();
    stop();
  };
  function stop() {
    clearTimeout(timer);
    document.removeEventListener('click', swallow, true);
  }
  document.addEventListener('click', swallow, true);
  return () => {
    clearTimeout(timer);
    timer = setTimeout(stop, CLICK_SWALLOW_MS);
  };
}

export function useTouchReorder(options: TouchReorderOptions): TouchReorder {
  const draggingId = shallowRef<string | null>(null);
  const shifts = shallowRef<ReadonlyMap<string, number>>(NO_SHIFTS);
  const overSection = shallowRef<string | null>(null);

  let pressed: { id: string; group: string; x: number; y: number } | null = null;
  let complete = false;
  let dragging = false;
  let settling = false;
  let fingerY = 0;
  let pressTimer: ReturnType<typeof setTimeout> | undefined;
  let glideTimer: ReturnType<typeof setTimeout> | undefined;
  let cleanupTimer: ReturnType<typeof setTimeout> | undefined;
  let frame: number | null = null;
  let observer: MutationObserver | null = null;
  let rows: MeasuredRow[] = [];
  let sections: MeasuredSection[] = [];
  let startIndex = 0;
  let targetIndex = 0;
  let slot = ASSUMED_ROW_PX;
  let scrollBase = 0;
  let shiftsShown = false;
  let dragged: HTMLElement | null = null;
  let releaseSwallow: (() => void) | null = null;

  const scroller = () => options.scroller?.() ?? null;
  const scrollOf = () => scroller()?.scrollTop ?? window.scrollY;
  function scrollBy(amount: number) {
    const element = scroller();
    if (element) element.scrollTop += amount;
    else window.scrollBy(0, amount);
  }

  function reset() {
    releaseSwallow?.();
    releaseSwallow = null;
    clearTimeout(pressTimer);
    clearTimeout(glideTimer);
    clearTimeout(cleanupTimer);
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    observer?.disconnect();
    observer = null;
    settling = false;
    pressed = null;
    complete = false;
    dragging = false;
    if (dragged) {
      dragged.style.removeProperty('translate');
      dragged.style.removeProperty('transition');
    }
    dragged = null;
    draggingId.value = null;
    if (shifts.value.size > 0) shifts.value = NO_SHIFTS;
    overSection.value = null;
    rows = [];
    sections = [];
    shiftsShown = false;
  }

  function rowElements(group: string): HTMLElement[] {
    const container = options.container.value;
    if (!container) return [];
    return [...container.querySelectorAll<HTMLElement>('[data-rid]')].filter(
      (element) => element.dataset.rgroup === group,
    );
  }

  function measure(press: NonNullable<typeof pressed>) {
    const elements = rowElements(press.group);
    scrollBase = scrollOf();
    rows = elements.map((element) => {
      const box = element.getBoundingClientRect();
      return { id: element.dataset.rid ?? '', top: box.top + scrollBase, height: box.height };
    });
    startIndex = Math.max(
      0,
      rows.findIndex((row) => row.id === press.id),
    );
    targetIndex = startIndex;
    dragged = elements[startIndex] ?? null;
    const own = rows[startIndex];
    const next = rows[startIndex + 1];
    const previous = rows[startIndex - 1];
    const height = own?.height || ASSUMED_ROW_PX;
    let gap = 0;
    if (own && next) gap = next.top - (own.top + own.height);
    else if (own && previous) gap = own.top - (previous.top + previous.height);
    slot = Math.max(0, height + gap);
    sections = [];
    if (options.onSectionDrop) {
      const container = options.container.value;
      for (const element of container?.querySelectorAll<HTMLElement>('[data-section-key]') ?? []) {
        const box = element.getBoundingClientRect();
        sections.push({
          key: element.dataset.sectionKey ?? '',
          top: box.top + scrollBase,
          bottom: box.bottom + scrollBase,
        });
      }
    }
  }

  function requestFrame() {
    if (frame === null) frame = requestAnimationFrame(runFrame);
  }

  function autoScroll(): number {
    const viewport = window.visualViewport?.height ?? window.innerHeight;
    const box = scroller()?.getBoundingClientRect();
    const top = box ? Math.max(0, box.top) : 0;
    const bottom = box ? Math.min(box.bottom, viewport) : viewport;
    if (fingerY < top + SCROLL_BAND_PX) return -Math.ceil((top + SCROLL_BAND_PX - fingerY) / 5);
    if (fingerY > bottom - SCROLL_BAND_PX) return Math.ceil((fingerY - (bottom - SCROLL_BAND_PX)) / 5);
    return 0;
  }

  /**
   * Only the rows between the lifted row and its target slide; rows that slid earlier in this drag
   * keep an entry of 0 so they glide back, and every other row stays out of the map (and so is left
   * alone by whoever draws the shifts).
   */
  function shiftsFor(previous: ReadonlyMap<string, number>): ReadonlyMap<string, number> {
    const next = new Map<string, number>();
    for (const id of previous.keys()) next.set(id, 0);
    const down = targetIndex > startIndex;
    const low = down ? startIndex + 1 : targetIndex;
    const high = down ? targetIndex : startIndex - 1;
    for (let position = low; position <= high; position += 1)
      next.set(rows[position]!.id, down ? -slot : slot);
    return next;
  }

  function runFrame() {
    frame = null;
    if (!dragging || settling || !pressed) return;
    const scrolled = autoScroll();
    if (scrolled !== 0) scrollBy(scrolled);
    const scroll = scrollOf();
    const offset = fingerY - pressed.y + (scroll - scrollBase);
    if (dragged) dragged.style.translate = `0 ${offset}px`;

    const at = fingerY + scroll;
    const section = sections.find((entry) => at >= entry.top && at <= entry.bottom)?.key ?? null;
    if (section !== overSection.value) overSection.value = section;

    if (section !== null) {
      targetIndex = startIndex;
      if (shiftsShown) shifts.value = shiftsFor(shifts.value);
      shiftsShown = false;
    } else {
      const own = rows[startIndex];
      const middle = (row: MeasuredRow) => row.top + row.height / 2;
      let index = targetIndex;
      if (own) {
        const centre = own.top + offset + own.height / 2;
        index = startIndex;
        while (index + 1 < rows.length && centre > middle(rows[index + 1]!)) index += 1;
        while (index - 1 >= 0 && centre < middle(rows[index - 1]!)) index -= 1;
      }
      if (index !== targetIndex || !shiftsShown) {
        targetIndex = index;
        shiftsShown = true;
        shifts.value = shiftsFor(shifts.value);
      }
    }
    if (scrolled !== 0) requestFrame();
  }

  function onTouchStart(event: TouchEvent) {
    if (settling || !isCoarsePointer) return;
    if (options.armable && !options.armable()) return;
    if (event.touches.length !== 1) return;
    const touch = event.touches[0]!;
    const target = event.target instanceof Element ? event.target : null;
    const row = target?.closest<HTMLElement>('[data-rid]');
    const id = row?.dataset.rid;
    if (!row || !id) return;
    clearTimeout(pressTimer);
    pressed = { id, group: row.dataset.rgroup ?? '', x: touch.clientX, y: touch.clientY };
    complete = false;
    pressTimer = setTimeout(() => {
      complete = true;
      impactTick('medium');
      releaseSwallow = swallowNextClick();
      options.onLongPress?.(id);
    }, LONG_PRESS_MS);
  }

  function onTouchMove(event: TouchEvent) {
    const touch = event.touches[0];
    if (!pressed || settling || !touch) return;
    if (dragging) {
      if (event.cancelable) event.preventDefault();
      fingerY = touch.clientY;
      requestFrame();
      return;
    }
    if (complete) {
      if (options.canReorder && !options.canReorder()) return;
      if (event.cancelable) event.preventDefault();
      options.onMenuClose?.();
      measure(pressed);
      dragging = true;
      draggingId.value = pressed.id;
      fingerY = touch.clientY;
      requestFrame();
      return;
    }
    if (
      Math.abs(touch.clientX - pressed.x) > PRESS_SLOP_PX ||
      Math.abs(touch.clientY - pressed.y) > PRESS_SLOP_PX
    )
      reset();
  }

  function commitFor(): (() => void) | null {
    const press = pressed;
    if (!press) return null;
    const section = overSection.value;
    if (section !== null && options.onSectionDrop) {
      const drop = options.onSectionDrop;
      return () => drop(press.id, section);
    }
    const others = rows.filter((_, position) => position !== startIndex);
    const before = others[targetIndex];
    const last = others.at(-1);
    if (before) return () => options.onReorder(press.id, before.id, 'top');
    if (last) return () => options.onReorder(press.id, last.id, 'bottom');
    return null;
  }

  function glideDistance(): number {
    if (overSection.value !== null) return 0;
    const own = rows[startIndex];
    const target = rows[targetIndex];
    if (!own || !target) return 0;
    if (targetIndex > startIndex) return target.top + target.height - (own.top + own.height);
    return target.top - own.top;
  }

  function onTouchEnd() {
    clearTimeout(pressTimer);
    releaseSwallow?.();
    releaseSwallow = null;
    if (!dragging || (targetIndex === startIndex && overSection.value === null)) {
      reset();
      return;
    }
    const commit = commitFor();
    if (!commit) {
      reset();
      return;
    }
    settling = true;
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    const still = reducedMotion();
    if (dragged) {
      dragged.style.transition = still ? 'none' : `translate ${SETTLE_MS}ms var(--ease-smooth)`;
      dragged.style.translate = `0 ${glideDistance()}px`;
    }
    glideTimer = setTimeout(
      () => {
        const container = options.container.value;
        if (container && typeof MutationObserver !== 'undefined') {
          observer = new MutationObserver(() => reset());
          observer.observe(container, { childList: true, subtree: true });
        }
        commit();
        cleanupTimer = setTimeout(reset, CLEANUP_MS);
      },
      still ? 0 : SETTLE_MS,
    );
  }

  if (getCurrentScope()) onScopeDispose(reset);

  return { draggingId, shifts, overSection, onTouchStart, onTouchMove, onTouchEnd };
}
