import { describe, expect, it } from 'vitest';
import {
  CROP_VIEWPORT,
  dragView,
  fittedSquare,
  initialView,
  scaleOf,
  sourceSquare,
  wheelZoom,
  zoomView,
} from './cropMath';

const WIDE = { width: 1200, height: 800 };

describe('the cropper geometry', () => {
  it('opens a 1200×800 picture with the height filling the window and the sides cut equally', () => {
    const view = initialView(WIDE);
    const scale = scaleOf(WIDE, view.zoom);
    expect(WIDE.height * scale).toBeCloseTo(CROP_VIEWPORT);
    const overflow = WIDE.width * scale - CROP_VIEWPORT;
    expect(view.x).toBeCloseTo(-overflow / 2);
    expect(view.y).toBeCloseTo(0);
  });

  it.each([
    [1, { x: 200, y: 0, size: 800 }],
    [4, { x: 500, y: 300, size: 200 }],
  ])('at zoom %d the source square is %o', (zoom, expected) => {
    const view = zoomView(WIDE, initialView(WIDE), zoom);
    const square = sourceSquare(WIDE, view);
    expect(square.x).toBeCloseTo(expected.x);
    expect(square.y).toBeCloseTo(expected.y);
    expect(square.size).toBeCloseTo(expected.size);
  });

  it('keeps the image point under the centre while zooming', () => {
    const moved = dragView(WIDE, initialView(WIDE), -40, 0);
    const centreOf = (view: ReturnType<typeof initialView>) => {
      const square = sourceSquare(WIDE, view);
      return [square.x + square.size / 2, square.y + square.size / 2];
    };
    const before = centreOf(moved);
    const after = centreOf(zoomView(WIDE, moved, 2.5));
    expect(after[0]).toBeCloseTo(before[0]!);
    expect(after[1]).toBeCloseTo(before[1]!);
  });

  it.each([
    ['far right stops at the left edge', 10_000, 0, { x: 0, y: 0 }],
    ['far left stops at the right edge', -10_000, 0, { x: CROP_VIEWPORT - 1200 * (264 / 800), y: 0 }],
    ['down stops at the top', 0, 500, { x: -66, y: 0 }],
  ])('dragging %s', (_name, dx, dy, expected) => {
    const view = dragView(WIDE, initialView(WIDE), dx, dy);
    expect(view.x).toBeCloseTo(expected.x);
    expect(view.y).toBeCloseTo(expected.y);
  });

  it.each([
    [1, -1, 1.1],
    [2, 1, 1.8],
    [1, 1, 1],
    [3.8, -1, 4],
    [2, 0, 2],
  ])('the wheel from zoom %d with delta %d gives %d', (zoom, delta, expected) => {
    expect(wheelZoom(zoom, delta)).toBeCloseTo(expected);
  });

  it('fits a requested square inside the image, at least one pixel', () => {
    expect(fittedSquare(WIDE, { x: 1100, y: -5, size: 900 })).toEqual({ x: 400, y: 0, size: 800 });
    expect(fittedSquare({ width: 3, height: 3 }, { x: 0, y: 0, size: 0.2 })).toEqual({ x: 0, y: 0, size: 1 });
  });
});
