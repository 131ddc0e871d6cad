import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { commands, page, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { shallowRef } from 'vue';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import {
  createDesktopPlatform,
  createItem,
  putPersonalReminder,
  setEngine,
  type PersonalReminderFeed,
  type PlatformAdapter,
  type ReminderFeedItem,
} from '@core';
import {
  createFakeClock,
  createFakeHost,
  resetReminderState,
  useTestEngines,
  type FakeClock,
} from '@core/testing';
import { useI18n } from '@i18n';
import { paintPage } from '../testing/paintedPage';
import ReminderToasts from './ReminderToasts.vue';
import { REMINDER_TOAST_OPTIONS, type ReminderToastOptions } from './reminderToastOptions';

const makeEngine = useTestEngines();
const NOW = Date.parse('2025-06-01T10:00:00.000Z');
const { t, setLocale } = useI18n();

let clock: FakeClock;
let platform: PlatformAdapter;
let router: Router;
let dismissals: { run: () => void; ms: number }[];

beforeEach(async () => {
  localStorage.clear();
  resetReminderState(NOW);
  clock = createFakeClock(NOW);
  const host = createFakeHost({ now: () => clock.now().getTime() });
  platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
  router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/today');
  dismissals = [];
});
afterEach(() => {
  cleanup();
  document.body.style.cssText = '';
});

const dueItem = (id: string, title: string, minutesAgo = 1): ReminderFeedItem =>
  ({
    id,
    title,
    completedAt: null,
    deletedAt: null,
    reminders: [{ id: `r-${id}`, at: new Date(NOW - minutesAgo * 60_000).toISOString() }],
  }) as unknown as ReminderFeedItem;

function mount(items: ReminderFeedItem[], feedEngine: PersonalReminderFeed['engine']['value'] = null) {
  const options: ReminderToastOptions = {
    platform: () => platform,
    clock,
    setInterval: () => 0,
    clearInterval: () => undefined,
    setTimeout: (run, ms) => dismissals.push({ run, ms }),
    feed: { items: shallowRef(items), missing: shallowRef(0), engine: shallowRef(feedEngine) },
    firedKey: 'fired-test',
  };
  return render(ReminderToasts, {
    global: { plugins: [router], provide: { [REMINDER_TOAST_OPTIONS as symbol]: options } },
  });
}

describe.each(['ru', 'en'])('ReminderToasts in %s', (locale) => {
  beforeEach(() => setLocale(locale));

  it('shows each due toast with the status role, opens its item and never takes the focus', async () => {
    const field = document.createElement('input');
    field.setAttribute('aria-label', 'Typing here');
    document.body.append(field);
    field.focus();
    mount([dueItem('a', 'Call the bank'), { ...dueItem('b', 'Team review'), reminderScopeId: 'w-team' }]);

    const toasts = await screen.findAllByRole('status');
    expect(toasts).toHaveLength(2);
    expect(document.activeElement).toBe(field);
    expect(screen.getAllByRole('button', { name: t('common.close') })).toHaveLength(2);
    expect(screen.getAllByRole('button', { name: t('itemDetail.statusDone') })).toHaveLength(2);
    expect(screen.getAllByRole('button', { name: t('usability.snooze') })).toHaveLength(2);

    await userEvent.click(screen.getByRole('button', { name: 'Team review' }));
    await expect.poll(() => router.currentRoute.value.fullPath).toBe('/shared/w-team/item/b');
    await userEvent.click(screen.getByRole('button', { name: 'Call the bank' }));
    await expect.poll(() => router.currentRoute.value.fullPath).toBe('/item/a');
    expect(screen.getAllByRole('status')).toHaveLength(2);
    field.remove();
  });

  it('closes a toast by its close button and after ten seconds', async () => {
    mount([dueItem('a', 'First'), dueItem('b', 'Second')]);
    await screen.findByRole('button', { name: 'First' });
    await userEvent.click(screen.getAllByRole('button', { name: t('common.close') })[0]!);
    await expect.poll(() => screen.queryByRole('button', { name: 'First' })).toBeNull();
    expect(dismissals.map((dismissal) => dismissal.ms)).toEqual([10_000, 10_000]);
    dismissals[1]!.run();
    await expect.poll(() => screen.queryAllByRole('status')).toHaveLength(0);
  });
});

describe('ReminderToasts acting on the data', () => {
  it('done completes the item and snooze moves the reminder 15 minutes ahead', async () => {
    const engine = makeEngine({ clock });
    setEngine(engine);
    const item = await createItem(engine, { title: 'Water the plants' });
    await putPersonalReminder(engine, {
      id: 'r-snooze',
      itemId: item.id,
      scopeId: null,
      at: new Date(NOW - 60_000).toISOString(),
    });
    mount(
      [
        {
          ...dueItem('x', 'Water the plants'),
          id: item.id,
          reminders: [{ id: 'r-done', at: new Date(NOW - 60_000).toISOString() }],
        },
        {
          ...dueItem('y', 'Snooze me'),
          reminders: [{ id: 'r-snooze', at: new Date(NOW - 60_000).toISOString() }],
        },
      ],
      engine,
    );
    await screen.findAllByRole('status');
    await userEvent.click(screen.getAllByRole('button', { name: t('itemDetail.statusDone') })[0]!);
    await expect.poll(async () => (await engine.ctx.items.get(item.id))?.completedAt).toBeTruthy();
    await expect.poll(() => screen.queryAllByRole('status')).toHaveLength(1);
    await userEvent.click(screen.getByRole('button', { name: t('usability.snooze') }));
    await expect
      .poll(async () => (await engine.ctx.reminders.get('r-snooze'))?.at)
      .toBe('2025-06-01T10:15:00.000Z');
    await expect.poll(() => screen.queryAllByRole('status')).toHaveLength(0);
  });
});

describe('ReminderToasts on the page', () => {
  afterEach(() => commands.emulateReducedMotion(false));

  it('appear at once under reduced motion', async () => {
    await commands.emulateReducedMotion(true);
    render(ReminderToasts, {
      global: {
        plugins: [router],
        stubs: { transition: false, 'transition-group': false },
        provide: {
          [REMINDER_TOAST_OPTIONS as symbol]: {
            platform: () => platform,
            clock,
            setInterval: () => 0,
            clearInterval: () => undefined,
            setTimeout: () => undefined,
            feed: {
              items: shallowRef([dueItem('a', 'Calm')]),
              missing: shallowRef(0),
              engine: shallowRef(null),
            },
            firedKey: 'fired-motion',
          } satisfies ReminderToastOptions,
        },
      },
    });
    const toast = await screen.findByRole('status');
    const slow = toast
      .getAnimations({ subtree: true })
      .filter((animation) => Number(animation.effect?.getComputedTiming().duration ?? 0) > 1);
    expect(slow).toEqual([]);
    expect(getComputedStyle(toast).opacity).toBe('1');
  });

  it.each(
    [
      [1280, 800],
      [390, 844],
    ].flatMap(([width, height]) =>
      (['light', 'dark'] as const).map((theme) => [width!, height!, theme] as const),
    ),
  )(
    'at %i x %i px in the %s theme stacks inside the window at the bottom left',
    async (width, height, theme) => {
      await page.viewport(width, height);
      paintPage(theme);
      document.body.style.cssText = 'margin:0;background:var(--color-bg-sub)';
      setLocale('ru');
      mount([
        dueItem('a', 'Позвонить в банк насчёт перевода'),
        dueItem(
          'b',
          'A very long reminder title that wraps over more than one line of the toast without spilling out',
        ),
        dueItem('c', 'Short'),
      ]);
      const toasts = await screen.findAllByRole('status');
      const boxes = toasts.map((toast) => toast.getBoundingClientRect());
      for (const box of boxes) {
        expect(box.left).toBeGreaterThanOrEqual(8);
        expect(box.right).toBeLessThanOrEqual(width - 8);
        expect(box.bottom).toBeLessThanOrEqual(height - 8);
        expect(box.top).toBeGreaterThanOrEqual(0);
      }
      for (let i = 1; i < boxes.length; i += 1)
        expect(boxes[i]!.top).toBeGreaterThanOrEqual(boxes[i - 1]!.bottom);
      expect(boxes.at(-1)!.bottom).toBeGreaterThan(height - 40);
      expect(boxes[0]!.left).toBeLessThan(24);
      for (const toast of toasts) {
        for (const button of toast.querySelectorAll('button')) {
          const box = button.getBoundingClientRect();
          expect(box.right).toBeLessThanOrEqual(toast.getBoundingClientRect().right);
        }
      }
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      await page.screenshot({ path: `../../../build/screens/reminders/toasts-${theme}-${width}.png` });
      paintPage('light');
    },
  );
});
