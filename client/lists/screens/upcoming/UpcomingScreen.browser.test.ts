import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, screen, waitFor, within } from '@testing-library/vue';
import { addDaysToKey, localDateKey, type Item } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { openRegisteredComposer } from '@editing';
import { useI18n } from '@i18n';
import { useOverlays, useToast } from '@shell';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../../testing/listPage';
import { mountScreen } from '../../testing/mountScreen';
import UpcomingScreen from './UpcomingScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

afterEach(() => {
  cleanup();
  resetListPage();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  useOverlays().focus = { open: false, queue: [] };
});

// The screen keeps its own clock: the days are counted from the real today.
const dayAfter = (days: number) => addDaysToKey(localDateKey(new Date()), days);
const daySections = () => screen.getAllByRole('region');
const titlesIn = (section: HTMLElement) =>
  within(section)
    .queryAllByRole('listitem')
    .map((row) => document.getElementById(row.getAttribute('aria-labelledby') ?? '')?.textContent?.trim());

const mountUpcoming = (items: Item[]) => mountScreen(engines, UpcomingScreen, { path: '/upcoming', items });

describe('UpcomingScreen', () => {
  it('shows the week ahead, items on their start and deadline days, and later days that hold something', async () => {
    await mountUpcoming([
      makeItem('start', { title: 'Pack the bags', scheduledFor: dayAfter(2), order: 'a' }),
      makeItem('both', {
        title: 'Renew the passport',
        scheduledFor: dayAfter(1),
        dueAt: `${dayAfter(5)}T10:00:00.000Z`,
        order: 'b',
      }),
      makeItem('far', { title: 'Dentist', scheduledFor: dayAfter(30), order: 'c' }),
      makeItem('today', { title: 'Already today', scheduledFor: dayAfter(0), order: 'd' }),
    ]);
    await screen.findByRole('listitem', { name: 'Pack the bags' });
    const sections = daySections();
    expect(sections).toHaveLength(8);
    expect(sections.map((section) => section.dataset.day)).toEqual([1, 2, 3, 4, 5, 6, 7, 30].map(dayAfter));
    expect(titlesIn(sections[0]!)).toEqual(['Renew the passport']);
    expect(titlesIn(sections[1]!)).toEqual(['Pack the bags']);
    expect(titlesIn(sections[4]!)).toEqual(['Renew the passport']);
    expect(within(sections[4]!).getByText(t('reliability.deadline'))).toBeTruthy();
    expect(titlesIn(sections[7]!)).toEqual(['Dentist']);
    expect(sections[2]!.hasAttribute('data-empty')).toBe(true);
    expect(screen.queryByRole('listitem', { name: 'Already today' })).toBeNull();
  });

  it('narrows to a picked day, even an empty one, and shows every day again', async () => {
    await mountUpcoming([makeItem('a', { title: 'Pack the bags', scheduledFor: dayAfter(2) })]);
    await screen.findByRole('listitem', { name: 'Pack the bags' });
    await userEvent.click(screen.getByRole('button', { name: t('planning.chooseDay') }));
    const picker = await screen.findByRole('dialog');
    expect(within(picker).queryByRole('button', { name: t('datePick.thisEvening') })).toBeNull();
    await userEvent.click(within(picker).getByRole('button', { name: t('datePick.nextWeek') }));
    await waitFor(() => expect(daySections()).toHaveLength(1));
    expect(daySections()[0]!.hasAttribute('data-empty')).toBe(true);
    await userEvent.click(screen.getByRole('button', { name: t('planning.allDays') }));
    await waitFor(() => expect(daySections()).toHaveLength(7));
  });

  it('opens Today when the picked day is today', async () => {
    const { router } = await mountUpcoming([]);
    await userEvent.click(await screen.findByRole('button', { name: t('planning.chooseDay') }));
    const picker = await screen.findByRole('dialog');
    await userEvent.click(within(picker).getByRole('button', { name: t('datePick.today') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/'));
  });

  it('lays out 100 lines, shows more on request, and a new day filter pages again', async () => {
    const many = Array.from({ length: 240 }, (_, index) =>
      makeItem(`i${String(index).padStart(3, '0')}`, {
        title: `Line ${index}`,
        scheduledFor: dayAfter(1 + (index % 2)),
        order: String(index).padStart(3, '0'),
      }),
    );
    await mountUpcoming(many);
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(100));
    await userEvent.click(screen.getByRole('button', { name: t('recovery.more') }));
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(200));
    await userEvent.click(screen.getByRole('button', { name: t('planning.chooseDay') }));
    const picker = await screen.findByRole('dialog');
    await userEvent.click(within(picker).getByRole('button', { name: t('datePick.tomorrow') }));
    // Tomorrow holds 120 lines: the limit is back at one page.
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(100));
    expect(screen.getByRole('button', { name: t('recovery.more') })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: t('recovery.more') }));
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(120));
    expect(screen.queryByRole('button', { name: t('recovery.more') })).toBeNull();
  });

  it('opens the composer on the first shown day and warns when the new item lands elsewhere', async () => {
    await mountUpcoming([]);
    const first = (await screen.findAllByRole('region'))[0]!;
    expect(openRegisteredComposer()).toBe(true);
    const input = await within(first).findByRole('textbox');
    await userEvent.type(input, 'Call the plumber today{Enter}');
    await waitFor(() => expect(toasts.toasts.at(-1)?.message).toBe(t('composer.savedElsewhere')), {
      timeout: 3_000,
    });
  });

  it("starts focus mode on the day's items from a row", async () => {
    await mountUpcoming([
      makeItem('a', { title: 'First of the day', scheduledFor: dayAfter(3), order: 'a' }),
      makeItem('b', { title: 'Second of the day', scheduledFor: dayAfter(3), order: 'b' }),
      makeItem('c', { title: 'Another day', scheduledFor: dayAfter(4), order: 'c' }),
    ]);
    const row = await screen.findByRole('listitem', { name: 'Second of the day' });
    await userEvent.click(row, { button: 'right' });
    await userEvent.click(await screen.findByRole('menuitem', { name: t('common.focus') }));
    const focus = useOverlays().focus;
    await waitFor(() => expect(focus.open).toBe(true));
    expect([focus.queue.map((item) => item.id), focus.startId]).toEqual([['a', 'b'], 'b']);
  });

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'stacks its day heads without overlap or overflow (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      await mountUpcoming([
        makeItem('a', {
          title: 'Pack the bags for the long weekend away',
          scheduledFor: dayAfter(1),
          order: 'a',
        }),
        makeItem('b', { title: 'Renew the passport', dueAt: `${dayAfter(2)}T10:00:00.000Z`, order: 'b' }),
        makeItem('c', { title: 'Water the garden', scheduledFor: dayAfter(4), tags: ['home'], order: 'c' }),
      ]);
      await screen.findByRole('listitem', { name: 'Water the garden' });
      await waitFor(() => {
        const boxes = daySections().map((section) => section.getBoundingClientRect());
        for (let index = 1; index < boxes.length; index += 1)
          expect(boxes[index]!.top).toBeGreaterThanOrEqual(boxes[index - 1]!.bottom - 0.5);
        for (const box of boxes) expect(box.right).toBeLessThanOrEqual(width);
      });
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      await listScreenshot(`upcoming-${width}-${theme}`);
      if (width < 768) {
        await userEvent.click(screen.getByRole('button', { name: t('planning.chooseDay') }));
        const picker = await screen.findByRole('dialog');
        await waitFor(() => {
          const box = picker.getBoundingClientRect();
          expect(box.left).toBeGreaterThanOrEqual(8);
          expect(box.right).toBeLessThanOrEqual(width - 8);
        });
      }
    },
  );
});
