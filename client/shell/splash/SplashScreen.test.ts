// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { mount } from '@vue/test-utils';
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
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const phaseOf = (wrapper: ReturnType<typeof mount>) =>
  wrapper.get('[data-testid="splash"]').attributes('data-phase');

describe('SplashScreen', () => {
  it('runs the greeting through its phases and is done at 3,200 ms', async () => {
    reducedMotion(false);
    const wrapper = mount(SplashScreen, { props: { quiet: false, random: () => 0.5 } });
    const at = async (ms: number) => {
      vi.advanceTimersByTime(ms);
      await nextTick();
    };
    await at(679);
    expect(phaseOf(wrapper)).toBe('0');
    await at(1);
    expect(phaseOf(wrapper)).toBe('1');
    expect(wrapper.get('.splash__greeting').text()).not.toBe('');
    await at(600);
    expect(phaseOf(wrapper)).toBe('2');
    await at(1320);
    expect(wrapper.get('[data-testid="splash"]').classes()).toContain('splash--leaving');
    expect(wrapper.emitted('done')).toBeUndefined();
    await at(600);
    expect(wrapper.emitted('done')).toHaveLength(1);
    await at(10_000);
    expect(wrapper.emitted('done')).toHaveLength(1);
  });

  it('greets a first start with the time of day, never as a return', async () => {
    reducedMotion(false);
    const morning = () => new Date(2025, 0, 6, 9, 0);
    const wrapper = mount(SplashScreen, {
      props: { quiet: false, firstStart: true, random: () => 0.05, now: morning },
    });
    vi.advanceTimersByTime(680);
    await nextTick();
    expect([GREETINGS.ru.morning[0], GREETINGS.en.morning[0]]).toContain(
      wrapper.get('.splash__greeting').text(),
    );
  });

  it('with reduced motion shows everything at once and is done at 700 ms', async () => {
    reducedMotion(true);
    const wrapper = mount(SplashScreen, { props: { quiet: false } });
    await nextTick();
    expect(phaseOf(wrapper)).toBe('2');
    vi.advanceTimersByTime(699);
    expect(wrapper.emitted('done')).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(wrapper.emitted('done')).toHaveLength(1);
  });

  it('quiet shows only the icon and never finishes', async () => {
    reducedMotion(false);
    const wrapper = mount(SplashScreen, { props: { quiet: true } });
    vi.advanceTimersByTime(60_000);
    await nextTick();
    expect(wrapper.find('.splash__greeting').exists()).toBe(false);
    expect(wrapper.find('.splash__icon').exists()).toBe(true);
    expect(wrapper.emitted('done')).toBeUndefined();
  });
});
