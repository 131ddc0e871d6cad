import { describe, expect, it } from 'vitest';
import {
  DOUBLE_TAP_ZOOM,
  MAX_ZOOM,
  RESTING_VIEW,
  clampPan,
  dimOpacity,
  doubleTapScale,
  dragStep,
  isDoubleTap,
  isTap,
  pinchStep,
  swipeCloses,
  wheelScale,
  zoomTo,
  type Point,
  type ViewState,
} from './lightboxMath';

const viewport = { width: 1000, height: 800 };
const image = { width: 600, height: 400 };

/** Where the image point shown at `at` lies, in image-centre coordinates of zoom 1. */
function imagePointUnder(view: ViewState, at: Point): Point {
  return {
    x: (at.x - viewport.width / 2 - view.tx) / view.scale,
    y: (at.y - viewport.height / 2 - view.ty) / view.scale,
  };
}

describe('zoomTo', () => {
  it.each([
    [2, { x: 600, y: 450 }],
    [1.5, { x: 480, y: 380 }],
    [3, { x: 520, y: 410 }],
  ])('to %d keeps the image point under the pointer in place, within the pan limits', (scale, at) => {
    const filling = { width: 1000, height: 800 };
    const from = { scale: 1.2, tx: 10, ty: -5 };
    const to = zoomTo(from, scale, at, filling, viewport);
    expect(to.scale).toBe(scale);
    expect(imagePointUnder(to, at).x).toBeCloseTo(imagePointUnder(from, at).x);
    expect(imagePointUnder(to, at).y).toBeCloseTo(imagePointUnder(from, at).y);
  });

  it.each([
    [9, MAX_ZOOM],
    [0.2, 1],
  ])('holds %d within the limits (%d)', (requested, expected) => {
    expect(zoomTo({ scale: 2, tx: 30, ty: 30 }, requested, { x: 100, y: 100 }, image, viewport).scale).toBe(
      expected,
    );
  });

  it('centres the image again at zoom 1', () => {
    expect(zoomTo({ scale: 3, tx: 200, ty: -100 }, 1, { x: 10, y: 10 }, image, viewport)).toEqual(
      RESTING_VIEW,
    );
  });
});

describe('clampPan', () => {
  it.each([
    [
      { scale: 2, tx: 500, ty: 500 },
      { tx: 100, ty: 0 },
    ],
    [
      { scale: 4, tx: -5000, ty: 5000 },
      { tx: -700, ty: 400 },
    ],
    [
      { scale: 1, tx: 50, ty: 50 },
      { tx: 0, ty: 0 },
    ],
  ])('holds %j to %j', (view, expected) => {
    expect(clampPan(view, image, viewport)).toMatchObject(expected);
  });
});

describe('swipe and dim', () => {
  it('a 100 px drag springs back, a 120 px one closes', () => {
    expect(swipeCloses(100)).toBe(false);
    expect(swipeCloses(120)).toBe(true);
    expect(swipeCloses(-120)).toBe(true);
  });

  it.each([
    [0, 1],
    [180, 0.5],
    [-180, 0.5],
    [360, 0.25],
    [2000, 0.25],
  ])('dims to %d px → %d', (dragY, opacity) => {
    expect(dimOpacity(dragY)).toBeCloseTo(opacity);
  });

  it('at zoom 1 a move drags vertically only; zoomed in it pans', () => {
    expect(dragStep(RESTING_VIEW, 0, { x: 80, y: 30 }, image, viewport)).toEqual({
      view: RESTING_VIEW,
      dragY: 30,
    });
    const zoomed = { scale: 2, tx: 0, ty: 0 };
    expect(dragStep(zoomed, 0, { x: 80, y: 30 }, image, viewport).view).toEqual({ scale: 2, tx: 80, ty: 0 });
  });
});

describe('taps', () => {
  const press = {
    start: { x: 10, y: 10 },
    startTime: 0,
    end: { x: 14, y: 14 },
    endTime: 200,
    pinched: false,
    alone: true,
  };
  it.each([
    ['a short still press', press, true],
    ['a press moved 12 px', { ...press, end: { x: 22, y: 10 } }, false],
    ['a long press', { ...press, endTime: 350 }, false],
    ['a pinch', { ...press, pinched: true }, false],
    ['one of two pointers', { ...press, alone: false }, false],
  ])('%s is a tap: %s', (_name, record, expected) => {
    expect(isTap(record)).toBe(expected);
  });

  it('a second tap within 300 ms zooms to 2.5, and from zoomed back to 1', () => {
    expect(isDoubleTap(1000, 1250)).toBe(true);
    expect(isDoubleTap(1000, 1400)).toBe(false);
    expect(isDoubleTap(null, 1000)).toBe(false);
    expect(doubleTapScale(1)).toBe(DOUBLE_TAP_ZOOM);
    expect(doubleTapScale(2.5)).toBe(1);
    const zoomed = zoomTo(RESTING_VIEW, doubleTapScale(1), { x: 600, y: 450 }, image, viewport);
    expect(zoomTo(zoomed, doubleTapScale(zoomed.scale), { x: 600, y: 450 }, image, viewport)).toEqual(
      RESTING_VIEW,
    );
  });
});

describe('wheel and pinch', () => {
  it('wheel down zooms out and up zooms in', () => {
    expect(wheelScale(2, 100)).toBeCloseTo(1.7);
    expect(wheelScale(2, -100)).toBeCloseTo(2.3);
  });

  it('pinching out doubles the zoom about the midpoint; after a lifted finger it only pans', () => {
    const start = { startDistance: 100, startScale: 1, lastMidpoint: { x: 500, y: 400 } };
    const zoomed = pinchStep(RESTING_VIEW, start, { x: 400, y: 400 }, { x: 600, y: 400 }, image, viewport);
    expect(zoomed.view.scale).toBeCloseTo(2);
    const lifted = { ...zoomed.pinch, startDistance: 0 };
    const panned = pinchStep(zoomed.view, lifted, { x: 430, y: 400 }, { x: 650, y: 400 }, image, viewport);
    expect(panned.view.scale).toBe(zoomed.view.scale);
    expect(panned.view.tx).toBeCloseTo(zoomed.view.tx + 40);
  });
});
