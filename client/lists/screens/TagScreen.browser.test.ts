import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, screen, waitFor } from '@testing-library/vue';
import { getEngine } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useOverlays } from '@shell';
import { mountScreen } from '../testing/mountScreen';
import TagScreen from './TagScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  localStorage.clear();
  useOverlays().focus = { open: false, queue: [] };
});

const shownTitles = () =>
  screen
    .queryAllByRole('listitem')
    .map((row) => document.getElementById(row.getAttribute('aria-labelledby') ?? '')?.textContent?.trim());

describe('TagScreen', () => {
  it('finds the tag in any letter case and titles the screen with the tag as written', async () => {
    await mountScreen(engines, TagScreen, {
      route: '/tag/:tag',
      path: '/tag/Work',
      items: [
        makeItem('a', { title: 'Lower case', tags: ['work'], order: 'a' }),
        makeItem('b', { title: 'Parked', tags: ['WORK'], someday: true, order: 'b' }),
        makeItem('c', { title: 'Other tag', tags: ['home'], order: 'c' }),
        makeItem('d', {
          title: 'Finished',
          tags: ['work'],
          completedAt: '2025-01-01T09:00:00.000Z',
          order: 'd',
        }),
      ],
    });
    expect(await screen.findByRole('heading', { name: '#Work' })).toBeTruthy();
    await waitFor(() => expect(shownTitles()).toEqual(['Lower case', 'Parked']));
  });

  it('gives an item made in its composer the tag', async () => {
    await mountScreen(engines, TagScreen, { route: '/tag/:tag', path: '/tag/errands', items: [] });
    await userEvent.click(await screen.findByRole('button', { name: t('common.addTask') }));
    await userEvent.type(await screen.findByRole('textbox'), 'Buy stamps{Enter}');
    await screen.findByRole('listitem', { name: 'Buy stamps' });
    const stored = (await getEngine().ctx.items.all()).find((item) => item.title === 'Buy stamps');
    expect(stored?.tags).toEqual(['errands']);
  });

  it("starts focus mode from a row's menu over the tag's open items, at that row", async () => {
    await mountScreen(engines, TagScreen, {
      route: '/tag/:tag',
      path: '/tag/work',
      items: [
        makeItem('a', { title: 'First', tags: ['work'], order: 'a' }),
        makeItem('b', { title: 'Second', tags: ['work'], order: 'b' }),
        makeItem('c', { title: 'Elsewhere', tags: ['home'], order: 'c' }),
      ],
    });
    await userEvent.click(await screen.findByRole('listitem', { name: 'Second' }), { button: 'right' });
    await userEvent.click(await screen.findByRole('menuitem', { name: t('common.focus') }));
    const focus = useOverlays().focus;
    expect([focus.open, focus.queue.map((item) => item.id), focus.startId]).toEqual([true, ['a', 'b'], 'b']);
  });
});
