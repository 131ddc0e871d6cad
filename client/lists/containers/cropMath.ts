/**
 * The geometry of the icon cropper: a square picture window of fixed size over an image that is
 * scaled so its shorter side fills the window at zoom 1, moved by offsets that never let the window
 * show anything outside the image.
 */

export const CROP_VIEWPORT = 264;
export const CROP_OUTPUT = 512;
export const ZOOM_MIN = 1;
export const ZOOM_MAX = 4;
export const ZOOM_STEP = 0.01;
export const WHEEL_IN = 1.1;
export const WHEEL_OUT = 0.9;

export interface NaturalSize {
  width: number;
  height: number;
}

export interface CropView {
  zoom: number;
  /** Offsets of the image's top-left corner inside the window, in window pixels (≤ 0). */
  x: number;
  y: number;
}

export interface SourceSquare {
  x: number;
  y: number;
  size: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** Window pixels per image pixel at zoom 1. */
export function baseScale(natural: NaturalSize): number {
  return CROP_VIEWPORT / Math.max(1, Math.min(natural.width, natural.height));
}

export function scaleOf(natural: NaturalSize, zoom: number): number {
  return baseScale(natural) * zoom;
}

export function clampZoom(zoom: number): number {
  return clamp(zoom, ZOOM_MIN, ZOOM_MAX);
}

/** Offsets held so the image covers the whole window. */
export function clampOffsets(natural: NaturalSize, view: CropView): CropView {
  const scale = scaleOf(natural, view.zoom);
  const minX = Math.min(0, CROP_VIEWPORT - natural.width * scale);
  const minY = Math.min(0, CROP_VIEWPORT - natural.height * scale);
  return { zoom: view.zoom, x: clamp(view.x, minX, 0), y: clamp(view.y, minY, 0) };
}

/** Zoom 1 with the image centred in the window. */
export function initialView(natural: NaturalSize): CropView {
  const scale = scaleOf(natural, 1);
  return {
    zoom: 1,
    x: (CROP_VIEWPORT - natural.width * scale) / 2,
    y: (CROP_VIEWPORT - natural.height * scale) / 2,
  };
}

/** The view after a drag of (dx, dy) window pixels from the view at the press. */
export function dragView(natural: NaturalSize, atPress: CropView, dx: number, dy: number): CropView {
  return clampOffsets(natural, { zoom: atPress.zoom, x: atPress.x + dx, y: atPress.y + dy });
}

/** A new zoom that keeps the image point under the window's centre where it is. */
export function zoomView(natural: NaturalSize, view: CropView, zoom: number): CropView {
  const next = clampZoom(zoom);
  const ratio = scaleOf(natural, next) / scaleOf(natural, view.zoom);
  const centre = CROP_VIEWPORT / 2;
  return clampOffsets(natural, {
    zoom: next,
    x: centre - (centre - view.x) * ratio,
    y: centre - (centre - view.y) * ratio,
  });
}

/** The zoom a wheel step asks for: in (up) by 1.1, out (down) by 0.9, within the limits. */
export function wheelZoom(zoom: number, deltaY: number): number {
  if (deltaY === 0) return zoom;
  return clampZoom(zoom * (deltaY < 0 ? WHEEL_IN : WHEEL_OUT));
}

/** The square of the image, in natural pixels, that the window shows. */
export function sourceSquare(natural: NaturalSize, view: CropView): SourceSquare {
  const scale = scaleOf(natural, view.zoom);
  return { x: -view.x / scale, y: -view.y / scale, size: CROP_VIEWPORT / scale };
}

/** The square `cropToSquare` draws: at least one pixel, inside the image. */
export function fittedSquare(natural: NaturalSize, square: SourceSquare): SourceSquare {
  const size = Math.max(1, Math.min(square.size, natural.width, natural.height));
  return {
    size,
    x: clamp(square.x, 0, Math.max(0, natural.width - size)),
    y: clamp(square.y, 0, Math.max(0, natural.height - size)),
  };
}
