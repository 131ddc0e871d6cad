/** The arithmetic of a row swipe: when the axis is decided, how far the surface follows the finger. */

export const SWIPE_COMMIT_PX = 64;
/** The surface approaches this offset and never reaches it. */
export const SWIPE_MAX_PX = SWIPE_COMMIT_PX * 1.6;
export const SWIPE_AXIS_PX = 8;
/** An action's panel shows once the surface has moved beyond this. */
export const SWIPE_REVEAL_PX = 8;
export const SWIPE_SETTLE_MS = 200;

export type SwipeAxis = 'horizontal' | 'vertical' | null;

/** The axis once the finger has moved far enough along either one, else null. */
export function swipeAxis(dx: number, dy: number): SwipeAxis {
  if (Math.abs(dx) < SWIPE_AXIS_PX && Math.abs(dy) < SWIPE_AXIS_PX) return null;
  return Math.abs(dx) > Math.abs(dy) ? 'horizontal' : 'vertical';
}

/** The surface's offset for a usable finger offset: linear up to the threshold, then resisting. */
export function swipeOffset(usable: number): number {
  const distance = Math.abs(usable);
  if (distance <= SWIPE_COMMIT_PX) return usable;
  const excess = distance - SWIPE_COMMIT_PX;
  const give = SWIPE_MAX_PX - SWIPE_COMMIT_PX;
  return Math.sign(usable) * (SWIPE_COMMIT_PX + (1 - SWIPE_COMMIT_PX / (SWIPE_COMMIT_PX + excess)) * give);
}

export type SwipeOutcome = 'schedule' | 'select' | 'actions' | null;

/** What a released swipe means for a row whose left swipe is `endAction`. */
export function swipeOutcome(offset: number, endAction: 'select' | 'actions'): SwipeOutcome {
  if (offset >= SWIPE_COMMIT_PX) return 'schedule';
  if (offset <= -SWIPE_COMMIT_PX) return endAction;
  return null;
}
