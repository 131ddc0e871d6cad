import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, screen, waitFor, within } from '@testing-library/vue';
import { makeItem, makeProject, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { mountScreen } from '../testing/mountScreen';
import LogbookScreen from './LogbookScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  localStorage.clear();
});

const completed = (count: number) =>
  Array.from({ length: count }, (_, index) =>
    makeItem(`i${String(index).padStart(3, '0')}`, {
      title: `Done ${index}`,
      completedAt: new Date(Date.UTC(2025, 0, 1, 9, 0, index)).toISOString(),
    }),
  );

describe('LogbookScreen', () => {
  it('hands the list a page at a time and counts what the next press adds', async () => {
    await mountScreen(engines, LogbookScreen, { path: '/logbook', items: completed(450) });
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(200));
    await userEvent.click(screen.getByRole('button', { name: t('logbook.showMore', { count: 200 }) }));
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(400));
    await userEvent.click(screen.getByRole('button', { name: t('logbook.showMore', { count: 50 }) }));
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(450));
    expect(screen.queryByText(t('logbook.showMore', { count: 50 }))).toBeNull();
  });

  it('reopens a row at once, out of the Logbook', async () => {
    const { items } = await mountScreen(engines, LogbookScreen, { path: '/logbook', items: completed(2) });
    const row = await screen.findByRole('listitem', { name: 'Done 1' });
    await userEvent.click(
      within(row).getByRole('button', { name: t('a11y.reopenItem', { title: 'Done 1' }) }),
    );
    await waitFor(() => expect(screen.queryByRole('listitem', { name: 'Done 1' })).toBeNull());
    expect(items.logbook.map((item) => item.id)).toEqual(['i000']);
  });

  it("offers no Focus in a row's menu, as every row is completed", async () => {
    await mountScreen(engines, LogbookScreen, { path: '/logbook', items: completed(2) });
    await userEvent.click(await screen.findByRole('listitem', { name: 'Done 1' }), { button: 'right' });
    const entries = (await screen.findAllByRole('menuitem')).map((entry) => entry.textContent ?? '');
    expect(entries.some((entry) => entry.startsWith(t('common.reopen')))).toBe(true);
    expect(screen.queryByRole('menuitem', { name: t('common.focus') })).toBeNull();
  });

  it('lists completed projects newest first even when no item is completed', async () => {
    await mountScreen(engines, LogbookScreen, {
      path: '/logbook',
      projects: [
        makeProject('p1', { name: 'Older launch', completedAt: '2025-01-02T09:00:00.000Z' }),
        makeProject('p2', { name: 'Newer launch', completedAt: '2025-02-02T09:00:00.000Z' }),
        makeProject('p3', { name: 'Still open' }),
      ],
    });
    expect(await screen.findByText(t('logbook.emptyTitle'))).toBeTruthy();
    const section = screen.getByTestId('done-projects');
    expect(
      within(section)
        .getAllByRole('button')
        .map((button) => button.firstElementChild?.textContent),
    ).toEqual(['Newer launch', 'Older launch']);
  });
});
