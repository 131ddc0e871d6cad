// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { cleanup, render, screen } from '@testing-library/vue';
import SplashScreen from './SplashScreen.vue';
import { GREETINGS } from './greetings';

function reducedMotion(reduced: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: reduced && query.includes('reduced-motion'),
    addEventListener() {},
    removeEventListener() {},
  }));
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** The splash with a spy on its `done` event. */
function mountSplash(props: { quiet: boolean } & Record<string, unknown>) {
  const done = vi.fn();
  const { container } = render(SplashScreen, { props: { ...props, onDone: done } });
  const greeting = () => container.querySelector('.splash__greeting');
  return { done, greeting, icon: () => container.querySelector('.splash__icon') };
}

const splash = () => screen.getByTestId('splash');
const phaseOf = () => splash().getAttribute('data-phase');

describe('SplashScreen', () => {
  it('runs the greeting through its phases and is done at 3,200 ms', async () => {
    reducedMotion(false);
    const { done, greeting } = mountSplash({ quiet: false, random: () => 0.5 });
    const at = async (ms: number) => {
      vi.advanceTimersByTime(ms);
      await nextTick();
    };
    await at(679);
    expect(phaseOf()).toBe('0');
    await at(1);
    expect(phaseOf()).toBe('1');
    expect(greeting()?.textContent?.trim()).not.toBe('');
    await at(600);
    expect(phaseOf()).toBe('2');
    await at(1320);
    expect(splash().classList).toContain('splash--leaving');
    expect(done).not.toHaveBeenCalled();
    await at(600);
    expect(done).toHaveBeenCalledOnce();
    await at(10_000);
    expect(done).toHaveBeenCalledOnce();
  });

  it('greets a first start with the time of day, never as a return', async () => {
    reducedMotion(false);
    const morning = () => new Date(2025, 0, 6, 9, 0);
    const { greeting } = mountSplash({ quiet: false, firstStart: true, random: () => 0.05, now: morning });
    vi.advanceTimersByTime(680);
    await nextTick();
    expect([GREETINGS.ru.morning[0], GREETINGS.en.morning[0]]).toContain(greeting()?.textContent?.trim());
  });

  it('with reduced motion shows everything at once and is done at 700 ms', async () => {
    reducedMotion(true);
    const { done } = mountSplash({ quiet: false });
    await nextTick();
    expect(phaseOf()).toBe('2');
    vi.advanceTimersByTime(699);
    expect(done).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(done).toHaveBeenCalledOnce();
  });

  it('quiet shows only the icon and never finishes', async () => {
    reducedMotion(false);
    const { done, greeting, icon } = mountSplash({ quiet: true });
    vi.advanceTimersByTime(60_000);
    await nextTick();
    expect(greeting()).toBeNull();
    expect(icon()).not.toBeNull();
    expect(done).not.toHaveBeenCalled();
  });
});
