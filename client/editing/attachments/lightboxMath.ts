/** The image viewer's gesture arithmetic, in CSS pixels of the viewport. */

export const MAX_ZOOM = 4;
export const DOUBLE_TAP_ZOOM = 2.5;
export const TAP_SLOP = 8;
export const TAP_TIME_MS = 300;
export const SWIPE_CLOSE_DISTANCE = 110;
export const DIM_FADE_DISTANCE = 360;
export const DIM_FLOOR = 0.25;
export const WHEEL_FACTOR = 0.0015;
export const ZOOM_TRANSITION = 'transform 220ms cubic-bezier(0.22, 0.61, 0.36, 1)';
/** The animation flag is cleared this long after an animated change. */
export const ANIMATION_MS = 230;

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Zoom and the pan of the image centre from the viewport centre. */
export interface ViewState {
  scale: number;
  tx: number;
  ty: number;
}

export const RESTING_VIEW: ViewState = { scale: 1, tx: 0, ty: 0 };

const within = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The pan held within the limits where the zoomed image still covers what it can of the viewport. */
export function clampPan(view: ViewState, image: Size, viewport: Size): ViewState {
  const bx = Math.max(0, (image.width * view.scale - viewport.width) / 2);
  const by = Math.max(0, (image.height * view.scale - viewport.height) / 2);
  return { scale: view.scale, tx: within(view.tx, -bx, bx) + 0, ty: within(view.ty, -by, by) + 0 };
}

/** Zooms to `requested` (held within 1 and MAX_ZOOM) keeping the image point under `at` in place. */
export function zoomTo(
  view: ViewState,
  requested: number,
  at: Point,
  image: Size,
  viewport: Size,
): ViewState {
  const scale = within(requested, 1, MAX_ZOOM);
  if (scale === 1) return { ...RESTING_VIEW };
  const cx = viewport.width / 2;
  const cy = viewport.height / 2;
  const ratio = scale / view.scale;
  const next = {
    scale,
    tx: at.x - cx - ratio * (at.x - cx - view.tx),
    ty: at.y - cy - ratio * (at.y - cy - view.ty),
  };
  return clampPan(next, image, viewport);
}

/** The dim layer's opacity while the image is dragged vertically at zoom 1. */
export function dimOpacity(dragY: number): number {
  return Math.max(DIM_FLOOR, 1 - Math.abs(dragY) / DIM_FADE_DISTANCE);
}

/** Whether a released vertical drag closes the viewer (otherwise it springs back). */
export function swipeCloses(dragY: number): boolean {
  return Math.abs(dragY) > SWIPE_CLOSE_DISTANCE;
}

export interface PressRecord {
  start: Point;
  startTime: number;
  end: Point;
  endTime: number;
  /** Whether another pointer joined (a pinch) since the first went down. */
  pinched: boolean;
  /** Whether it was the only pointer down. */
  alone: boolean;
}

export function isTap(press: PressRecord): boolean {
  return (
    press.alone &&
    !press.pinched &&
    Math.hypot(press.end.x - press.start.x, press.end.y - press.start.y) <= TAP_SLOP &&
    press.endTime - press.startTime <= TAP_TIME_MS
  );
}

/** Whether a tap at `time` on the image follows the previous tap closely enough to be a double tap. */
export function isDoubleTap(previousTapTime: number | null, time: number): boolean {
  return previousTapTime !== null && time - previousTapTime <= TAP_TIME_MS;
}

/** The zoom a double tap asks for: back to 1 when zoomed in, else the double-tap zoom. */
export function doubleTapScale(scale: number): number {
  return scale > 1 ? 1 : DOUBLE_TAP_ZOOM;
}

/** The zoom a wheel turn asks for: wheel down (positive delta) zooms out, up zooms in. */
export function wheelScale(scale: number, deltaY: number): number {
  return scale * (1 - deltaY * WHEEL_FACTOR);
}

export interface Pinch {
  startDistance: number;
  startScale: number;
  lastMidpoint: Point;
}

export const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
export const midpoint = (a: Point, b: Point): Point => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

/**
 * One move of a two-pointer pinch: zoom by the distance ratio about the midpoint, then pan by the
 * midpoint's travel. A pinch whose start distance was reset (a finger lifted) no longer zooms.
 */
export function pinchStep(
  view: ViewState,
  pinch: Pinch,
  a: Point,
  b: Point,
  image: Size,
  viewport: Size,
): { view: ViewState; pinch: Pinch } {
  const mid = midpoint(a, b);
  let next = view;
  if (pinch.startDistance > 0) {
    next = zoomTo(view, (pinch.startScale * distance(a, b)) / pinch.startDistance, mid, image, viewport);
  }
  next = clampPan(
    { ...next, tx: next.tx + mid.x - pinch.lastMidpoint.x, ty: next.ty + mid.y - pinch.lastMidpoint.y },
    image,
    viewport,
  );
  return { view: next, pinch: { ...pinch, lastMidpoint: mid } };
}

/** One move of a single pointer: a pan when zoomed in, else a vertical drag (sideways ignored). */
export function dragStep(
  view: ViewState,
  dragY: number,
  movement: Point,
  image: Size,
  viewport: Size,
): { view: ViewState; dragY: number } {
  if (view.scale > 1) {
    return {
      view: clampPan({ ...view, tx: view.tx + movement.x, ty: view.ty + movement.y }, image, viewport),
      dragY,
    };
  }
  return { view, dragY: dragY + movement.y };
}
