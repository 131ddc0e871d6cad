// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import MobileNavBar from './MobileNavBar.vue';
import { backdropOpacity, collapseValue, type NavBarInputs } from './navBarState';

const base: NavBarInputs = { root: false, scrolled: false, progress: null, fadeMode: 'collapse' };

describe('the top bar state', () => {
  it.each([
    ['a root bar never collapses', { root: true, scrolled: true, progress: 0.7 }, 0],
    ['progress wins over scrolled', { scrolled: true, progress: 0.25 }, 0.25],
    ['progress is clamped', { progress: 1.6 }, 1],
    ['scrolled without progress', { scrolled: true }, 1],
    ['at rest', {}, 0],
  ])('%s', (_name, inputs, value) => {
    expect(collapseValue({ ...base, ...inputs })).toBe(value);
  });

  it.each([
    ['always', { fadeMode: 'always' }, 1],
    ['scroll follows progress, even on a root bar', { fadeMode: 'scroll', root: true, progress: 0.4 }, 0.4],
    ['scroll without progress', { fadeMode: 'scroll', scrolled: true }, 0],
    ['collapse follows the collapse value', { fadeMode: 'collapse', progress: 0.3 }, 0.3],
    ['collapse on a root bar', { fadeMode: 'collapse', root: true, progress: 0.9 }, 0],
  ] as const)('fadeMode %s', (_name, inputs, value) => {
    expect(backdropOpacity({ ...base, ...inputs })).toBe(value);
  });
});

describe('MobileNavBar', () => {
  it('a root bar has no back button and c = 0 with three decimals', () => {
    const wrapper = mount(MobileNavBar, {
      props: { root: true, scrolled: true, progress: 0.5, title: 'Home' },
    });
    expect(wrapper.find('button').exists()).toBe(false);
    const header = wrapper.get('header');
    expect(header.attributes('data-collapse-progress')).toBe('0.000');
    expect(header.attributes('data-scrolled')).toBe('false');
  });

  it('a screen bar shows Back with its label, emits back and writes its progress', async () => {
    const wrapper = mount(MobileNavBar, {
      props: {
        scrolled: true,
        progress: 0.12345,
        title: 'Trip',
        backLabel: 'Back',
        actionsId: 'bar-actions',
      },
    });
    const back = wrapper.get('button');
    expect(back.attributes('aria-label')).toBe('Back');
    await back.trigger('click');
    expect(wrapper.emitted('back')).toHaveLength(1);
    expect(wrapper.get('header').attributes('data-collapse-progress')).toBe('0.123');
    expect(wrapper.get('header').attributes('data-scrolled')).toBe('true');
    expect(wrapper.find('#bar-actions').exists()).toBe(true);
    expect(wrapper.get('.mobile-nav-bar__title').attributes('aria-hidden')).toBe('true');
  });
});
