// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/vue';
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
  afterEach(cleanup);

  it('a root bar has no back button and c = 0 with three decimals', () => {
    render(MobileNavBar, { props: { root: true, scrolled: true, progress: 0.5, title: 'Home' } });
    expect(screen.queryByRole('button')).toBeNull();
    const header = screen.getByRole('banner');
    expect(header.getAttribute('data-collapse-progress')).toBe('0.000');
    expect(header.getAttribute('data-scrolled')).toBe('false');
  });

  it('a screen bar shows Back with its label, emits back and writes its progress', async () => {
    const onBack = vi.fn();
    const { container } = render(MobileNavBar, {
      props: {
        scrolled: true,
        progress: 0.12345,
        title: 'Trip',
        backLabel: 'Back',
        actionsId: 'bar-actions',
        onBack,
      },
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(onBack).toHaveBeenCalledOnce();
    const header = screen.getByRole('banner');
    expect(header.getAttribute('data-collapse-progress')).toBe('0.123');
    expect(header.getAttribute('data-scrolled')).toBe('true');
    expect(container.querySelector('#bar-actions')).not.toBeNull();
    expect(container.querySelector('.mobile-nav-bar__title')?.getAttribute('aria-hidden')).toBe('true');
  });
});
