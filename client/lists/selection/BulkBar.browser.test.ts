import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { defineComponent, h, nextTick, shallowRef } from 'vue';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { getEngine, setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useTriageMode } from '@editing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import InboxScreen from '../screens/InboxScreen.vue';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';
import SchedulePopup from './SchedulePopup.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

afterEach(() => {
  cleanup();
  resetListPage();
  useTriageMode().active.value = false;
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  localStorage.clear();
});

/** The Inbox inside a frame-like main area, as the application shows it. */
async function mountInbox(count: number, mainWidth?: number) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany(
    Array.from({ length: count }, (_, i) =>
      makeItem(`i${i}`, { title: `Task ${i + 1}`, order: `M${String(i).padStart(3, '0')}` }),
    ),
  );
  await useItemsStore().reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/inbox');
  const Frame = defineComponent({
    setup: () => () =>
      h('div', { style: 'display: flex; height: 100vh' }, [
        h('nav', { style: `flex: 0 0 ${window.innerWidth < 768 ? 0 : 200}px` }),
        h(
          'main',
          {
            'data-scroll-root': '',
            style: `flex: ${mainWidth ? `0 0 ${mainWidth}px` : '1 1 auto'}; min-width: 0; display: flex; flex-direction: column; overflow: auto`,
          },
          [h(InboxScreen)],
        ),
      ]),
  });
  render(Frame, { global: { plugins: [pinia, router] } });
  await screen.findByRole('listitem', { name: `Task ${count}` });
  return { engine };
}

const rowOf = (title: string) => screen.getByRole('listitem', { name: title });
/** While the mode is on, each row is covered by its tap layer. */
const tapOf = (index: number) => screen.getAllByRole('button', { name: t('common.select') })[index]!;
const mainBox = () => document.querySelector('main')!.getBoundingClientRect();

describe('the selection dock', () => {
  it.each(LIST_THEMES)('floats over main 16 px above its bottom with the count (%s)', async (theme) => {
    await paintListPage(theme);
    await mountInbox(4);
    await userEvent.click(rowOf('Task 1'), { modifiers: ['Control'] });
    await userEvent.click(tapOf(2), { modifiers: ['Control'] });
    const bar = await screen.findByRole('toolbar', { name: t('triage.selected', { count: 2 }) });
    const live = within(bar).getByText(t('triage.selected', { count: 2 }));
    expect(live.getAttribute('aria-live')).toBe('polite');
    const holder = bar.parentElement!.getBoundingClientRect();
    const area = mainBox();
    expect(holder.left).toBeCloseTo(area.left, 0);
    expect(holder.width).toBeCloseTo(area.width, 0);
    expect(holder.bottom).toBeCloseTo(area.bottom - 16, 0);
    const taps = screen.getAllByRole('button', { name: t('common.select') });
    expect(taps.map((tap) => tap.getAttribute('aria-pressed'))).toEqual(['true', 'false', 'true', 'false']);
    expect(within(bar).getByRole('button', { name: t('triage.complete') }).textContent).toContain(
      t('triage.complete'),
    );
    await listScreenshot(`dock-1280-${theme}`);
  });

  it('lets the last row scroll clear of the dock', async () => {
    await paintListPage('light');
    await mountInbox(30);
    await userEvent.click(rowOf('Task 2'), { modifiers: ['Control'] });
    const bar = await screen.findByRole('toolbar');
    const main = document.querySelector('main')!;
    main.scrollTop = main.scrollHeight;
    const body = screen.getByRole('list');
    body.scrollTop = body.scrollHeight;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(rowOf('Task 30').getBoundingClientRect().bottom).toBeLessThanOrEqual(
      bar.getBoundingClientRect().top,
    );
  });

  it('shows only icons on a dock of 680 px, labels on a wider one', async () => {
    await paintListPage('light', 1280);
    await mountInbox(3, 680);
    await userEvent.click(rowOf('Task 1'), { modifiers: ['Control'] });
    const bar = await screen.findByRole('toolbar');
    const complete = within(bar).getByRole('button', { name: t('triage.complete') });
    await waitFor(() => expect(complete.getBoundingClientRect().width).toBeCloseTo(32, 0));
    expect(complete.getBoundingClientRect().height).toBeCloseTo(32, 0);
    cleanup();
    await mountInbox(3, 700);
    await userEvent.click(rowOf('Task 1'), { modifiers: ['Control'] });
    const wider = within(await screen.findByRole('toolbar')).getByRole('button', {
      name: t('triage.complete'),
    });
    await waitFor(() => expect(wider.getBoundingClientRect().width).toBeGreaterThan(40));
  });

  it('disables every action while nothing is selected, never the close button', async () => {
    await paintListPage('light');
    await mountInbox(3);
    await userEvent.click(rowOf('Task 1'), { modifiers: ['Control'] });
    await userEvent.click(tapOf(0));
    const bar = await screen.findByRole('toolbar', { name: t('triage.selected', { count: 0 }) });
    for (const name of [t('triage.complete'), t('itemRows.when'), t('triage.moveTo'), t('triage.delete')])
      expect(within(bar).getByRole('button', { name }).hasAttribute('disabled'), name).toBe(true);
    const close = within(bar).getByRole('button', { name: t('triage.clear') });
    expect(close.hasAttribute('disabled')).toBe(false);
    await userEvent.click(close);
    await waitFor(() => expect(screen.queryByRole('toolbar')).toBeNull());
  });

  it('completes the selection with one undo, and a Shift-click selects a range', async () => {
    await paintListPage('light');
    const { engine } = await mountInbox(5);
    await userEvent.click(rowOf('Task 2'), { modifiers: ['Control'] });
    await userEvent.click(tapOf(4), { modifiers: ['Shift'] });
    const bar = await screen.findByRole('toolbar', { name: t('triage.selected', { count: 4 }) });
    await userEvent.click(within(bar).getByRole('button', { name: t('triage.complete') }));
    await waitFor(() => expect(toasts.toasts.at(-1)?.message).toBe(t('triage.completedToast', { count: 4 })));
    expect((await engine.ctx.items.get('i4'))?.completedAt).toBeTruthy();
    toasts.toasts.at(-1)!.action!.run();
    await waitFor(async () => {
      for (const id of ['i1', 'i2', 'i3', 'i4'])
        expect((await getEngine().ctx.items.get(id))?.completedAt, id).toBeUndefined();
    });
    expect((await engine.ctx.items.get('i0'))?.completedAt).toBeUndefined();
  });

  it('opens the bulk menu on a right click with the count, picking the row alone', async () => {
    await paintListPage('light');
    await mountInbox(3);
    await userEvent.click(rowOf('Task 1'), { modifiers: ['Control'] });
    await userEvent.click(tapOf(1));
    const taps = screen.getAllByRole('button', { name: t('common.select') });
    await userEvent.click(taps[2]!, { button: 'right' });
    const menu = await screen.findByRole('menu');
    expect(within(menu).getByText(t('triage.selected', { count: 1 }))).toBeTruthy();
    expect(taps.map((tap) => tap.getAttribute('aria-pressed'))).toEqual(['false', 'false', 'true']);
    expect(within(menu).getByRole('menuitem', { name: new RegExp(t('common.delete')) })).toBeTruthy();
    await userEvent.keyboard('{Escape}');
  });
});

describe('the phone bar', () => {
  it.each(LIST_THEMES)('is a dark bar at the bottom centre on a 390 px window (%s)', async (theme) => {
    await paintListPage(theme, 390);
    await mountInbox(4);
    await userEvent.click(rowOf('Task 2'), { modifiers: ['Control'] });
    const bar = await screen.findByRole('toolbar', { name: t('triage.selected', { count: 1 }) });
    const box = bar.getBoundingClientRect();
    expect(box.left).toBeGreaterThanOrEqual(12 - 1);
    expect(box.right).toBeLessThanOrEqual(390 - 12 + 1);
    expect((box.left + box.right) / 2).toBeCloseTo(195, -1);
    expect(844 - box.bottom).toBeCloseTo(12, -1);
    for (const name of [t('triage.complete'), t('triage.schedule'), t('triage.someday'), t('triage.delete')])
      expect(within(bar).getByRole('button', { name }).hasAttribute('disabled')).toBe(false);
    for (const name of [t('triage.complete'), t('triage.someday'), t('triage.delete'), t('triage.selectAll')])
      expect(
        within(bar).getByRole('button', { name }).querySelector('svg'),
        `${name} has its icon`,
      ).not.toBeNull();
    await listScreenshot(`dark-bar-390-${theme}`);
    await userEvent.click(within(bar).getByRole('button', { name: t('triage.schedule') }));
    const dialog = await screen.findByRole('dialog', { name: t('itemDetail.when') });
    expect(dialog.getBoundingClientRect().width).toBeLessThanOrEqual(390 - 32);
    await listScreenshot(`schedule-popup-390-${theme}`);
  });
});

describe('the day dialog', () => {
  function mountPopup(value: string | null) {
    const open = shallowRef(false);
    const picks: (string | null)[] = [];
    const Host = defineComponent({
      setup: () => () =>
        h('div', [
          h('button', { type: 'button', class: 'row', onClick: () => (open.value = true) }, 'Row one'),
          h(SchedulePopup, {
            open: open.value,
            value,
            'onUpdate:open': (next: boolean) => (open.value = next),
            onSelect: (day: string | null) => picks.push(day),
          }),
        ]),
    });
    render(Host);
    return { open, picks };
  }

  it('starts on Today, closes on Escape and gives the focus back to the row', async () => {
    await paintListPage('light', 390);
    const { open } = mountPopup('2026-05-09');
    const row = screen.getByRole('button', { name: 'Row one' });
    row.focus();
    await userEvent.click(row);
    await waitFor(() => expect(document.activeElement?.textContent).toContain(t('datePick.today')));
    expect(screen.getByRole('button', { name: t('datePick.clear') })).toBeTruthy();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(open.value).toBe(false));
    await waitFor(() => expect(document.activeElement).toBe(row));
  });

  it('offers Clear only with a day, and a pick closes it', async () => {
    await paintListPage('light', 390);
    const { open, picks } = mountPopup(null);
    await userEvent.click(screen.getByRole('button', { name: 'Row one' }));
    await screen.findByRole('dialog');
    expect(screen.queryByRole('button', { name: t('datePick.clear') })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: t('datePick.tomorrow') }));
    await nextTick();
    expect(open.value).toBe(false);
    expect(picks).toHaveLength(1);
    expect(picks[0]).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });
});
