/**
 * What every list screen's frame does alike: the header's "+", the inline composer asked to open
 * again while it holds text, and the bulk menu on a right-click while the selection is on.
 */
import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, screen, waitFor, within } from '@testing-library/vue';
import type { Component } from 'vue';
import { addDaysToKey, localDateKey, type AppEngine } from '@core';
import { makeArea, makeItem, makeProject, useTestEngines } from '@core/testing';
import { openRegisteredComposer } from '@editing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { mountScreen, type ScreenFixture } from '../testing/mountScreen';
import { paintListPage, resetListPage } from '../testing/listPage';
import AreaScreen from './AreaScreen.vue';
import InboxScreen from './InboxScreen.vue';
import ProjectScreen from './ProjectScreen.vue';
import TodayScreen from './today/TodayScreen.vue';
import UpcomingScreen from './upcoming/UpcomingScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

afterEach(() => {
  cleanup();
  resetListPage();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  localStorage.clear();
});

interface ScreenCase {
  name: string;
  component: Component;
  /** The fixture with one row, titled "Water the plants", that the screen shows. */
  fixture: () => ScreenFixture;
}

// The test engine's clock stands at 2025-01-01; Upcoming counts its days from the real today.
const SCREENS: ScreenCase[] = [
  {
    name: 'Inbox',
    component: InboxScreen,
    fixture: () => ({ path: '/inbox', items: [makeItem('row', { title: 'Water the plants' })] }),
  },
  {
    name: 'Today',
    component: TodayScreen,
    fixture: () => ({
      path: '/today',
      items: [makeItem('row', { title: 'Water the plants', scheduledFor: '2025-01-01' })],
    }),
  },
  {
    name: 'Upcoming',
    component: UpcomingScreen,
    fixture: () => ({
      path: '/upcoming',
      items: [
        makeItem('row', {
          title: 'Water the plants',
          scheduledFor: addDaysToKey(localDateKey(new Date()), 2),
          inbox: false,
        }),
      ],
    }),
  },
  {
    name: 'project',
    component: ProjectScreen,
    fixture: () => ({
      path: '/project/p',
      props: { projectId: 'p' },
      areas: [makeArea('home', { name: 'Home' })],
      projects: [makeProject('p', { name: 'Garden', areaId: 'home' })],
      items: [makeItem('row', { title: 'Water the plants', projectId: 'p', inbox: false })],
    }),
  },
  {
    name: 'area',
    component: AreaScreen,
    fixture: () => ({
      path: '/area/home',
      props: { areaId: 'home' },
      areas: [makeArea('home', { name: 'Home' })],
      items: [makeItem('row', { title: 'Water the plants', areaId: 'home', inbox: false })],
    }),
  },
];
const byName = (...names: string[]) => SCREENS.filter((entry) => names.includes(entry.name));

async function mount(entry: ScreenCase) {
  await paintListPage('light', 1280);
  const mounted = await mountScreen(engines, entry.component, entry.fixture());
  await screen.findByRole('listitem', { name: 'Water the plants' });
  return mounted;
}

async function titled(engine: AppEngine, title: string) {
  return (await engine.ctx.items.all()).filter((item) => item.title === title);
}

describe('the list frame', () => {
  it.each(byName('Today', 'Upcoming', 'project', 'area'))(
    "the $name screen's header has the new-task button, which opens its composer",
    async (entry) => {
      await mount(entry);
      await userEvent.click(screen.getByRole('button', { name: t('quickAdd.new') }));
      const input = await screen.findByRole('textbox', { name: t('composer.placeholder') });
      await waitFor(() => expect(document.activeElement).toBe(input));
    },
  );

  it.each(SCREENS)(
    'asked to open again, the open composer of the $name screen takes the focus and keeps its text',
    async (entry) => {
      const { engine } = await mount(entry);
      expect(openRegisteredComposer()).toBe(true);
      const input = await screen.findByRole<HTMLInputElement>('textbox', { name: t('composer.placeholder') });
      await userEvent.type(input, 'Half typed');
      expect(openRegisteredComposer()).toBe(true);
      const again = screen.getByRole<HTMLInputElement>('textbox', { name: t('composer.placeholder') });
      await waitFor(() => expect(document.activeElement).toBe(again));
      expect(again.value).toBe('Half typed');
      await userEvent.keyboard(' and done{Enter}');
      await waitFor(async () => expect(await titled(engine, 'Half typed and done')).toHaveLength(1));
      expect(await titled(engine, 'Half typed')).toHaveLength(0);
    },
  );

  it.each(byName('Inbox', 'Today', 'Upcoming'))(
    'a right-click on a picked row of the $name screen opens the bulk menu',
    async (entry) => {
      await mount(entry);
      await userEvent.click(screen.getByRole('listitem', { name: 'Water the plants' }), { button: 'right' });
      await userEvent.click(
        await screen.findByRole('menuitem', { name: new RegExp(`^${t('common.select')}`) }),
      );
      const picked = await waitFor(() => {
        const row = document.querySelector<HTMLElement>('.selectable-row.is-selected');
        expect(row).toBeTruthy();
        return row!;
      });
      await userEvent.click(picked, { button: 'right' });
      const menu = await screen.findByRole('menu');
      expect(within(menu).getByText(t('triage.selected', { count: 1 }))).toBeTruthy();
      expect(within(menu).getAllByRole('menuitem').length).toBeGreaterThan(1);
    },
  );
});
