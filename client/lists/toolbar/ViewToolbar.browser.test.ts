import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { reactive } from 'vue';
import { useI18n } from '@i18n';
import { LIST_VIEW_DEFAULTS, viewOptions } from '../listView/defaults';
import type { ListViewState } from '../listView/types';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';

const usage = vi.hoisted(() => vi.fn());
vi.mock('@sync', async (original) => ({
  ...(await original<typeof import('@sync')>()),
  trackUsage: usage,
}));
const { default: ViewToolbar } = await import('./ViewToolbar.vue');

const { t, setLocale } = useI18n();

// Typed queries below match the English names; other files may leave another language stored.
beforeEach(() => setLocale('en'));

afterEach(() => {
  cleanup();
  resetListPage();
  usage.mockClear();
});

function mountToolbar(viewId: string, extra: Partial<ListViewState> = {}) {
  const { caps, initial } = viewOptions(viewId);
  const state = reactive<ListViewState>({
    ...LIST_VIEW_DEFAULTS,
    displayProps: [...LIST_VIEW_DEFAULTS.displayProps],
    ...initial,
    ...extra,
  });
  render(ViewToolbar, { props: { state, caps } });
  return state;
}

const filterButton = () => screen.getByRole('button', { name: t('listView.filter') });
const displayButton = () => screen.getByRole('button', { name: t('listView.display') });

describe('ViewToolbar', () => {
  it('opens both popovers from the keyboard, and Escape gives the focus back to their button', async () => {
    mountToolbar('inbox');
    filterButton().focus();
    await userEvent.keyboard('{Enter}');
    const filter = await screen.findByRole('dialog', { name: t('listView.filter') });
    expect(within(filter).getByRole('button', { name: t('itemDetail.type') })).toBeTruthy();
    expect(within(filter).getByRole('button', { name: t('quickAdd.priority') })).toBeTruthy();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(document.activeElement).toBe(filterButton());
    await userEvent.tab();
    expect(document.activeElement).toBe(displayButton());
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('dialog', { name: t('listView.display') });
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(document.activeElement).toBe(displayButton());
  });

  it('focuses the search field after it shows, keeps typed keys from the page, and closes on Escape', async () => {
    mountToolbar('anytime');
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener('keydown', listener);
    try {
      await userEvent.click(filterButton());
      // Anytime offers only the priority filter, so the popover opens on its list.
      const field = await screen.findByRole('textbox', { name: t('quickAdd.priority') });
      await waitFor(() => expect(document.activeElement).toBe(field));
      await userEvent.keyboard('HIG');
      const dialog = screen.getByRole('dialog', { name: t('listView.filter') });
      expect(
        within(dialog)
          .getAllByRole('button')
          .map((button) => button.textContent?.trim()),
      ).toEqual([t('priority.high')]);
      expect(seen).toEqual([]);
      await userEvent.keyboard('{Escape}');
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      expect(document.activeElement).toBe(filterButton());
    } finally {
      window.removeEventListener('keydown', listener);
    }
  });

  it('a choice sets the filter chip, choosing it again clears it', async () => {
    const state = mountToolbar('inbox');
    await userEvent.click(filterButton());
    await userEvent.click(await screen.findByRole('button', { name: t('quickAdd.priority') }));
    await userEvent.click(await screen.findByRole('button', { name: t('priority.urgent') }));
    expect(state.filterPriority).toBe('urgent');
    const chip = await screen.findByRole('button', { name: `${t('priority.urgent')} ×` });
    await userEvent.click(filterButton());
    await userEvent.click(await screen.findByRole('button', { name: t('quickAdd.priority') }));
    const current = await screen.findByRole('button', { name: t('priority.urgent'), pressed: true });
    await userEvent.click(current);
    expect(state.filterPriority).toBeNull();
    expect(chip.isConnected).toBe(false);
  });

  it('groups and sorts by keyboard through the inline selects, and offers the reset only then', async () => {
    const state = mountToolbar('inbox');
    await userEvent.click(displayButton());
    const dialog = await screen.findByRole('dialog', { name: t('listView.display') });
    expect(within(dialog).queryByRole('button', { name: t('listView.reset') })).toBeNull();
    const grouping = within(dialog).getByRole('button', {
      name: `${t('listView.group')}: ${t('listView.groupNone')}`,
    });
    grouping.focus();
    await userEvent.keyboard('{Enter}');
    const menu = await screen.findByRole('menu');
    await userEvent.click(within(menu).getByRole('menuitemradio', { name: t('listView.groupType') }));
    expect(state.groupBy).toBe('type');
    const reset = await within(dialog).findByRole('button', { name: t('listView.reset') });
    await userEvent.click(reset);
    expect([state.groupBy, state.sort]).toEqual(['none', 'manual']);
  });

  it('switches to the board once with one usage event, and shows the empty-columns switch', async () => {
    const state = mountToolbar('inbox');
    await userEvent.click(displayButton());
    const dialog = await screen.findByRole('dialog', { name: t('listView.display') });
    await userEvent.click(within(dialog).getByRole('button', { name: t('listView.layoutBoard') }));
    await userEvent.click(within(dialog).getByRole('button', { name: t('listView.layoutBoard') }));
    expect(state.layout).toBe('board');
    expect(usage).toHaveBeenCalledExactlyOnceWith('feature_used', { feature: 'board' });
    const toggle = within(dialog).getByRole('switch', { name: t('listView.showEmpty') });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    await userEvent.click(toggle);
    expect(state.showEmpty).toBe(false);
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    const box = toggle.getBoundingClientRect();
    expect([Math.round(box.width), Math.round(box.height)]).toEqual([28, 16]);
  });

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'keeps the display popover inside the window (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      mountToolbar('anytime', { layout: 'board', groupBy: 'priority', sort: 'title' });
      const bar = document.querySelector<HTMLElement>('.view-toolbar')!;
      bar.style.cssText = 'position: fixed; top: 16px; right: 16px;';
      await userEvent.click(displayButton());
      const dialog = await screen.findByRole('dialog', { name: t('listView.display') });
      await waitFor(
        () => {
          const box = dialog.getBoundingClientRect();
          expect(box.left).toBeGreaterThanOrEqual(8);
          expect(box.right).toBeLessThanOrEqual(width - 8);
          expect(Math.round(box.width)).toBe(width < 768 ? 300 : 270);
        },
        { timeout: 10_000 },
      );
      await listScreenshot(`toolbar-display-${width}-${theme}`);
    },
  );
});
