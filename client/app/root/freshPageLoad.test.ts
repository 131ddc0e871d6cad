// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { startsOnPhoneHome } from './freshPageLoad';

const load = (type?: NavigationTimingType) => () =>
  (type ? [{ type } as PerformanceNavigationTiming] : []) as readonly PerformanceEntry[];

// The page's own media queries answer for the width happy-dom is set to.
const setWidth = (width: number) =>
  (
    window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }
  ).happyDOM.setViewport({ width, height: 844 });

afterEach(() => setWidth(1024));

describe('startsOnPhoneHome', () => {
  it.each([
    ['a fresh load of / at 500 px', 500, '/', 'navigate', true],
    ['a page without a navigation entry at 500 px', 500, '/', undefined, true],
    ['a reload of / at 500 px', 500, '/', 'reload', false],
    ['a step back to / at 500 px', 500, '/', 'back_forward', false],
    ['a fresh load of / at 1,200 px', 1200, '/', 'navigate', false],
    ['a fresh load of / at 768 px', 768, '/', 'navigate', false],
    ['a fresh load of / at 767 px', 767, '/', 'navigate', true],
    ['a fresh load of /inbox at 500 px', 500, '/inbox', 'navigate', false],
  ] as const)('%s: %s', (_case, width, path, type, expected) => {
    setWidth(width);
    expect(startsOnPhoneHome(path, load(type))).toBe(expected);
  });
});
