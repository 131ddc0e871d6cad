import '../../assets/styles/global.css';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { h } from 'vue';
import { PhFunnel, PhSortAscending, PhTray } from '@phosphor-icons/vue';
import { createAppearance } from '../appearance/useAppearance';
import { createMemoryStorage } from '@core/testing';
import PageHeader from './PageHeader.vue';
import EmptyState from './EmptyState.vue';

// The appearance state paints the page as the application root does: tokens, theme, accent.
const storage = createMemoryStorage();
const appearance = createAppearance({ storage: () => storage, syncSystemBars: async () => undefined });
beforeAll(() => {
  appearance();
});

afterEach(() => {
  cleanup();
  appearance().setTheme('light');
});

type Box = { left: number; right: number; top: number; bottom: number };
const overlaps = (a: Box, b: Box) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe('EmptyState in the browser', () => {
  it.each([
    [500, 260],
    [1200, 420],
  ])('is %i px high in a viewport %i px high', async (viewportHeight, expected) => {
    await page.viewport(1280, viewportHeight);
    render(EmptyState, {
      props: { icon: PhTray, title: 'Nothing here', sub: 'All done', actionLabel: 'New task' },
    });
    const box = screen.getByRole('heading', { level: 2 }).parentElement!.getBoundingClientRect();
    expect(Math.round(box.height)).toBe(expected);
  });

  it.each(
    [390, 1280].flatMap((width) =>
      (['light', 'paper', 'dark'] as const).map((theme) => [width, theme] as const),
    ),
  )('at %i px in the %s theme centres its parts', async (width, theme) => {
    await page.viewport(width, width === 390 ? 844 : 800);
    appearance().setTheme(theme);
    document.body.style.margin = '0';
    document.body.style.background = 'var(--color-bg)';
    render(EmptyState, {
      props: {
        icon: PhTray,
        title: 'Inbox zero',
        sub: 'New thoughts you capture land here first.',
        actionLabel: 'New task',
      },
    });
    const button = screen.getByRole('button', { name: 'New task' }).getBoundingClientRect();
    const heading = screen.getByRole('heading', { level: 2 }).getBoundingClientRect();
    const centre = (box: DOMRect) => box.left + box.width / 2;
    expect(Math.abs(centre(button) - width / 2)).toBeLessThanOrEqual(1);
    expect(Math.abs(centre(heading) - width / 2)).toBeLessThanOrEqual(1);
    expect(button.top - heading.bottom).toBeGreaterThan(16);
    await page.screenshot({ path: `../../../build/screens/atoms/empty-state-${theme}-${width}.png` });
  });
});

describe('PageHeader in the browser', () => {
  const title =
    'A page with a very long title that cannot possibly fit on one line, not even across the whole width of a desktop window';
  it.each(
    [390, 1280].flatMap((width) =>
      (['light', 'paper', 'dark'] as const).map((theme) => [width, theme] as const),
    ),
  )('at %i px in the %s theme truncates the title and keeps the actions inside', async (width, theme) => {
    await page.viewport(width, width === 390 ? 844 : 800);
    appearance().setTheme(theme);
    document.body.style.margin = '0';
    document.body.style.background = 'var(--color-bg)';
    render(PageHeader, {
      props: { title, subtitle: 'Three open tasks', icon: PhTray },
      slots: {
        actions: () => [
          h(
            'button',
            { type: 'button', 'aria-label': 'Sort', class: 'size-8 rounded-md bg-surface-hov text-ink' },
            h(PhSortAscending, { size: 18 }),
          ),
          h(
            'button',
            { type: 'button', 'aria-label': 'Filter', class: 'size-8 rounded-md bg-surface-hov text-ink' },
            h(PhFunnel, { size: 18 }),
          ),
        ],
      },
    });
    const heading = screen.getByRole('heading', { level: 1, name: title });
    const sort = screen.getByRole('button', { name: 'Sort' }).getBoundingClientRect();
    const filter = screen.getByRole('button', { name: 'Filter' }).getBoundingClientRect();
    const headingBox = heading.getBoundingClientRect();

    expect(heading.scrollWidth).toBeGreaterThan(heading.clientWidth);
    expect(getComputedStyle(heading).textOverflow).toBe('ellipsis');
    expect(getComputedStyle(heading).fontSize).toBe('28px');
    expect(overlaps(headingBox, sort)).toBe(false);
    expect(overlaps(headingBox, filter)).toBe(false);
    expect(overlaps(sort, filter)).toBe(false);
    expect(sort.left - headingBox.right).toBeGreaterThanOrEqual(16);
    expect(filter.right).toBeLessThanOrEqual(width);
    expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
    await page.screenshot({ path: `../../../build/screens/atoms/page-header-${theme}-${width}.png` });
  });
});
