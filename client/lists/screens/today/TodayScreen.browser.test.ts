import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { nextTick } from 'vue';
import { setEngine, useItemsStore, type Item } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { openRegisteredComposer } from '@editing';
import { useI18n } from '@i18n';
import { useOverlays, useToast } from '@shell';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../../testing/listPage';
import { firstDrawnRows } from '../../itemList/blockDrawing';
import ItemRow from '../../row/ItemRow.vue';
import TodayScreen from './TodayScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

// The test engine's clock stands at 2025-01-01 10:00 UTC.
const TODAY = '2025-01-01';
const YESTERDAY = '2024-12-31';

afterEach(() => {
  cleanup();
  resetListPage();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  useOverlays().focus = { open: false, queue: [] };
  localStorage.clear();
});

/** Counts the item rows' updates, and which section each updated row group is in. */
function updateCounter() {
  let rowUpdates = 0;
  const groupSections: (string | null)[] = [];
  const mixin = {
    beforeUpdate(this: { $: { type: { name?: string } }; $el: unknown }) {
      if (this.$.type === ItemRow) rowUpdates += 1;
      // The built-in group is named "transition-group" in development builds.
      if (/^transition-?group$/i.test(this.$.type.name ?? '') && this.$el instanceof Element)
        groupSections.push(this.$el.closest('section')?.getAttribute('aria-label') ?? null);
    },
  };
  return {
    mixin,
    groupSections,
    rowUpdates: () => rowUpdates,
    reset() {
      rowUpdates = 0;
      groupSections.length = 0;
    },
  };
}

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

async function mountToday(rows: Item[], mixins: object[] = []) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany(rows);
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/');
  render(TodayScreen, { global: { plugins: [pinia, router], mixins } });
  return { items, engine };
}

const sectionNamed = (name: string) => screen.getByRole('region', { name });
const titlesIn = (section: HTMLElement) =>
  within(section)
    .queryAllByRole('listitem')
    .map((row) => document.getElementById(row.getAttribute('aria-labelledby') ?? '')?.textContent?.trim());

const FIVE_SECTIONS = [
  makeItem('late', { title: 'Late report', scheduledFor: YESTERDAY, order: 'a' }),
  makeItem('day', { title: 'Call the bank', scheduledFor: TODAY, order: 'b' }),
  makeItem('eve', { title: 'Read a chapter', scheduledFor: YESTERDAY, evening: true, order: 'c' }),
  makeItem('done', { title: 'Water the plants', scheduledFor: TODAY, completedAt: `${TODAY}T09:00:00.000Z` }),
  makeItem('old', { title: 'Done last week', completedAt: '2024-12-20T09:00:00.000Z' }),
];

describe('TodayScreen', () => {
  it('shows Overdue, Today, This Evening and a collapsed Done today, each row in one section', async () => {
    await mountToday(FIVE_SECTIONS);
    await screen.findByRole('listitem', { name: 'Late report' });
    const regions = screen.getAllByRole('region').map((region) => region.getAttribute('aria-label'));
    expect(regions).toEqual([
      t('today.overdue', { count: 1 }),
      t('nav.today'),
      t('today.evening'),
      t('today.doneToday', { count: 1 }),
    ]);
    expect(titlesIn(sectionNamed(t('today.overdue', { count: 1 })))).toEqual(['Late report']);
    expect(titlesIn(sectionNamed(t('nav.today')))).toEqual(['Call the bank']);
    expect(screen.getByText(t('today.section', { count: 1 }))).toBeTruthy();
    expect(titlesIn(sectionNamed(t('today.evening')))).toEqual(['Read a chapter']);
    const done = sectionNamed(t('today.doneToday', { count: 1 }));
    expect(titlesIn(done)).toEqual([]);
    const toggle = within(done).getByRole('button', { name: t('today.doneToday', { count: 1 }) });
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    await userEvent.click(toggle);
    await waitFor(() => expect(titlesIn(done)).toEqual(['Water the plants']));
  });

  it('ticking a row under Done today reopens it at once into the section its day gives it', async () => {
    const { items } = await mountToday(FIVE_SECTIONS);
    const done = await screen.findByRole('region', { name: t('today.doneToday', { count: 1 }) });
    await userEvent.click(within(done).getByRole('button', { name: t('today.doneToday', { count: 1 }) }));
    const row = await within(done).findByRole('listitem', { name: 'Water the plants' });
    await userEvent.click(
      within(row).getByRole('button', { name: t('a11y.reopenItem', { title: 'Water the plants' }) }),
    );
    await waitFor(() => expect(titlesIn(sectionNamed(t('nav.today')))).toContain('Water the plants'));
    expect(items.logbook.some((item) => item.id === 'done')).toBe(false);
  });

  it('draws each row once, and a completion redraws the row group of its own section only', async () => {
    const updates = updateCounter();
    const { items } = await mountToday(
      [...FIVE_SECTIONS, makeItem('day2', { title: 'Book the tickets', scheduledFor: TODAY, order: 'b2' })],
      [updates.mixin],
    );
    await screen.findByRole('listitem', { name: 'Book the tickets' });
    await nextFrame();
    await nextFrame();
    expect(updates.rowUpdates()).toBe(0);
    updates.reset();
    await items.complete('day2');
    await waitFor(() => expect(titlesIn(sectionNamed(t('nav.today')))).toEqual(['Call the bank']));
    await nextFrame();
    expect(updates.groupSections).toEqual([t('nav.today')]);
    expect(updates.rowUpdates()).toBe(0);
  });

  it('without overdue or evening items the Today section has no heading', async () => {
    await mountToday([makeItem('day', { title: 'Only today', scheduledFor: TODAY })]);
    await screen.findByRole('listitem', { name: 'Only today' });
    expect(screen.queryByText(t('today.section', { count: 1 }))).toBeNull();
  });

  it('the registered composer opens inside the Today section even when nothing is due', async () => {
    await mountToday([]);
    await screen.findByText(t('today.emptyTitle'));
    expect(openRegisteredComposer()).toBe(true);
    const section = await screen.findByRole('region', { name: t('nav.today') });
    expect(within(section).getByRole('textbox')).toBeTruthy();
    expect(screen.queryByText(t('today.emptyTitle'))).toBeNull();
  });

  it('offers Focus only over open actionable items, starting with the first open task', async () => {
    await mountToday([makeItem('idea', { title: 'An idea', type: 'idea', scheduledFor: TODAY })]);
    await screen.findByRole('listitem', { name: 'An idea' });
    expect(screen.queryByRole('button', { name: t('common.focus') })).toBeNull();
    cleanup();
    await mountToday([
      makeItem('idea', { title: 'An idea', type: 'idea', scheduledFor: TODAY, order: 'a' }),
      makeItem('eve', { title: 'Evening task', scheduledFor: TODAY, evening: true, order: 'b' }),
      makeItem('late', { title: 'Late task', scheduledFor: YESTERDAY, order: 'c' }),
    ]);
    await userEvent.click(await screen.findByRole('button', { name: t('common.focus') }));
    const focus = useOverlays().focus;
    expect(focus.open).toBe(true);
    expect(focus.queue.map((item) => item.id)).toEqual(['late', 'eve']);
    expect(focus.startId).toBeUndefined();
  });

  it('a composer item with another day is saved and the toast offers to open it', async () => {
    await mountToday([makeItem('day', { title: 'Already here', scheduledFor: TODAY })]);
    await screen.findByRole('listitem', { name: 'Already here' });
    openRegisteredComposer();
    const input = await screen.findByRole('textbox');
    await userEvent.type(input, 'Plan the trip in 2 weeks{Enter}');
    await waitFor(() => expect(toasts.toasts.at(-1)?.message).toBe(t('composer.savedElsewhere')), {
      timeout: 3_000,
    });
    expect(toasts.toasts.at(-1)?.action?.label).toBe(t('composer.show'));
  });

  describe('with more rows than the window holds', () => {
    const LONG = 40;
    const idOf = (section: string, index: number) => `${section}-${String(index).padStart(2, '0')}`;
    // Overdue first, then Today, each by its order key.
    const ids = ['late', 'day'].flatMap((section) =>
      Array.from({ length: LONG }, (_, index) => idOf(section, index)),
    );
    const rows = ids.map((id) =>
      makeItem(id, {
        title: `Row ${id}`,
        scheduledFor: id.startsWith('late') ? YESTERDAY : TODAY,
        order: id,
      }),
    );
    const shownIds = () => screen.queryAllByRole('listitem').map((row) => row.dataset.itemId);
    /** Counts the item rows mounted, by item. */
    function mountCounter() {
      const mounts = new Map<string, number>();
      const mixin = {
        mounted(this: { $: { type: unknown; props: Record<string, unknown> } }) {
          if (this.$.type !== ItemRow) return;
          const id = (this.$.props.item as Item).id;
          mounts.set(id, (mounts.get(id) ?? 0) + 1);
        },
      };
      return { mounts, mixin };
    }

    it('draws with the screen the rows the window shows and the rest after it, each row once and in order', async () => {
      const { mounts, mixin } = mountCounter();
      await mountToday(rows, [mixin]);
      await nextTick();
      const first = shownIds();
      expect(first.length).toBeGreaterThanOrEqual(firstDrawnRows(window.innerHeight));
      expect(first.length).toBeLessThan(ids.length);
      expect(first).toEqual(ids.slice(0, first.length));
      const drawn = screen.getAllByRole('listitem');
      expect(drawn.at(-1)!.getBoundingClientRect().bottom).toBeGreaterThanOrEqual(window.innerHeight);
      await waitFor(() => expect(shownIds()).toEqual(ids));
      expect(mounts.size).toBe(ids.length);
      expect([...mounts.values()].every((count) => count === 1)).toBe(true);
    });

    it.each([
      ['the focus reaching a row', (row: HTMLElement) => row.focus()],
      [
        'a press on a row',
        (row: HTMLElement) => row.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })),
      ],
    ])('draws every waiting row at once on %s', async (_, act) => {
      await mountToday(rows);
      await nextTick();
      expect(shownIds().length).toBeLessThan(ids.length);
      act(screen.getByRole('listitem', { name: `Row ${ids[0]!}` }));
      await nextTick();
      expect(shownIds()).toEqual(ids);
    });
  });

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'lays its sections out one under another without overflow (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      await mountToday([
        ...FIVE_SECTIONS,
        makeItem('long', {
          title: 'Prepare the quarterly numbers for the board meeting on Thursday morning',
          scheduledFor: TODAY,
          priority: 'high',
          tags: ['work', 'numbers'],
          order: 'd',
        }),
      ]);
      await screen.findByRole('listitem', { name: 'Late report' });
      const done = sectionNamed(t('today.doneToday', { count: 1 }));
      await userEvent.click(within(done).getByRole('button', { name: t('today.doneToday', { count: 1 }) }));
      await within(done).findByRole('listitem', { name: 'Water the plants' });
      await waitFor(() => {
        const boxes = screen.getAllByRole('region').map((region) => region.getBoundingClientRect());
        for (let index = 1; index < boxes.length; index += 1)
          expect(boxes[index]!.top).toBeGreaterThanOrEqual(boxes[index - 1]!.bottom + 20);
        for (const box of boxes) expect(box.right).toBeLessThanOrEqual(width);
      });
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      await listScreenshot(`today-${width}-${theme}`);
    },
  );
});
