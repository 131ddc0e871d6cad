import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, screen, waitFor } from '@testing-library/vue';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useOverlays } from '@shell';
import { useListView } from '../listView/useListView';
import { ANYTIME_BY_PLACE_FLAG } from '../listView/migrations';
import { mountScreen } from '../testing/mountScreen';
import AnytimeScreen from './AnytimeScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  useListView('anytime').reset();
  useOverlays().focus = { open: false, queue: [] };
  localStorage.clear();
});

const ROWS = [
  makeItem('task', { title: 'A plain task', projectId: null, dueAt: '2030-01-01T09:00:00.000Z', order: 'a' }),
  makeItem('idea', { title: 'An idea', type: 'idea', dueAt: '2030-01-01T09:00:00.000Z', order: 'b' }),
];
const shownTitles = () =>
  screen
    .queryAllByRole('listitem')
    .map((row) => document.getElementById(row.getAttribute('aria-labelledby') ?? '')?.textContent?.trim());

describe('AnytimeScreen', () => {
  it('takes a registered type from the address into its filter and cleans the address', async () => {
    const { router } = await mountScreen(engines, AnytimeScreen, { items: ROWS, path: '/anytime?type=idea' });
    await waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/anytime'));
    expect(useListView('anytime').state.filterType).toBe('idea');
    await waitFor(() => expect(shownTitles()).toEqual(['An idea']));
  });

  it('leaves an unknown type in the address and the filter as it was', async () => {
    const { router } = await mountScreen(engines, AnytimeScreen, {
      items: ROWS,
      path: '/anytime?type=bogus',
    });
    await screen.findByRole('listitem', { name: 'A plain task' });
    expect(router.currentRoute.value.fullPath).toBe('/anytime?type=bogus');
    expect(useListView('anytime').state.filterType).toBeNull();
    expect(shownTitles()).toEqual(['A plain task', 'An idea']);
  });

  it('groups by place once per device, and a later choice of grouping stays', async () => {
    const view = useListView('anytime');
    view.state.groupBy = 'none';
    await mountScreen(engines, AnytimeScreen, { items: ROWS, path: '/anytime' });
    expect(view.state.groupBy).toBe('place');
    expect(localStorage.getItem(ANYTIME_BY_PLACE_FLAG)).toBe('1');
    view.state.groupBy = 'type';
    cleanup();
    await mountScreen(engines, AnytimeScreen, { items: ROWS, path: '/anytime' });
    await screen.findByRole('heading', { name: t('anytime.title') });
    expect(view.state.groupBy).toBe('type');
  });

  it("starts focus mode from a row's menu over the shown items, at that row", async () => {
    await mountScreen(engines, AnytimeScreen, { items: ROWS, path: '/anytime' });
    const row = await screen.findByRole('listitem', { name: 'A plain task' });
    await userEvent.click(row, { button: 'right' });
    await userEvent.click(await screen.findByRole('menuitem', { name: t('common.focus') }));
    const focus = useOverlays().focus;
    expect([focus.open, focus.queue.map((item) => item.id), focus.startId]).toEqual([
      true,
      ['task', 'idea'],
      'task',
    ]);
  });
});
