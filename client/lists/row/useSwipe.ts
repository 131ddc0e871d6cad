/**
 * A row surface that follows a finger sideways on touch screens: far enough to the right schedules,
 * to the left selects or opens the row's actions. It only reports the outcome; the list decides.
 */
import { computed, onBeforeUnmount, shallowRef, type ComputedRef, type Ref } from 'vue';
import { isCoarsePointer, selectionTick } from '@shell';
import {
  swipeAxis,
  swipeOffset,
  swipeOutcome,
  SWIPE_COMMIT_PX,
  SWIPE_SETTLE_MS,
  type SwipeAxis,
  type SwipeOutcome,
} from './swipeGesture';

export interface SwipeOptions {
  startAction: () => 'schedule' | 'none';
  endAction: () => 'select' | 'actions';
  onOutcome: (outcome: Exclude<SwipeOutcome, null>) => void;
}

export interface Swipe {
  offset: Readonly<Ref<number>>;
  /** The surface is away from its place or settling back: the action panels are drawn. */
  swiping: Readonly<Ref<boolean>>;
  surfaceStyle: ComputedRef<{ transform?: string; transition?: string }>;
  listeners: {
    onTouchstartPassive: (event: TouchEvent) => void;
    onTouchmove: (event: TouchEvent) => void;
    onTouchend: () => void;
    onTouchcancel: () => void;
  };
}

export function useSwipe(options: SwipeOptions): Swipe {
  const offset = shallowRef(0);
  const swiping = shallowRef(false);
  /** The finger is down and the surface follows it: no transition then. */
  const following = shallowRef(false);
  let start: { x: number; y: number } | null = null;
  let axis: SwipeAxis = null;
  let settleTimer: ReturnType<typeof setTimeout> | undefined;

  function onTouchStart(event: TouchEvent) {
    if (!isCoarsePointer) return;
    const touch = event.touches[0];
    if (!touch) return;
    clearTimeout(settleTimer);
    start = { x: touch.clientX, y: touch.clientY };
    axis = null;
    swiping.value = false;
    following.value = false;
  }

  function onTouchMove(event: TouchEvent) {
    const touch = event.touches[0];
    if (!start || !touch) return;
    const dx = touch.clientX - start.x;
    const dy = touch.clientY - start.y;
    const usable = options.startAction() === 'none' ? Math.min(0, dx) : dx;
    axis ??= swipeAxis(dx, dy);
    if (axis !== 'horizontal') return;
    if (event.cancelable) event.preventDefault();
    swiping.value = true;
    following.value = true;
    offset.value = swipeOffset(usable);
  }

  function onTouchEnd() {
    if (!start) return;
    start = null;
    following.value = false;
    if (axis !== 'horizontal') return;
    const outcome = swipeOutcome(offset.value, options.endAction());
    if (Math.abs(offset.value) >= SWIPE_COMMIT_PX) selectionTick();
    if (outcome) options.onOutcome(outcome);
    offset.value = 0;
    clearTimeout(settleTimer);
    settleTimer = setTimeout(() => (swiping.value = false), SWIPE_SETTLE_MS);
  }

  onBeforeUnmount(() => clearTimeout(settleTimer));

  const surfaceStyle = computed(() => ({
    transform: offset.value ? `translateX(${offset.value}px)` : undefined,
    transition: following.value ? 'none' : undefined,
  }));

  return {
    offset,
    swiping,
    surfaceStyle,
    listeners: {
      onTouchstartPassive: onTouchStart,
      onTouchmove: onTouchMove,
      onTouchend: onTouchEnd,
      onTouchcancel: onTouchEnd,
    },
  };
}
