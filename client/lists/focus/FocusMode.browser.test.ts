import { afterEach, describe, expect, it } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { getEngine, setEngine } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';
import FocusMode from './FocusMode.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(async () => {
  cleanup();
  resetListPage();
  await commands.emulateReducedMotion(false);
});

const QUEUE = [
  makeItem('a', { title: 'Write the release notes' }),
  makeItem('b', { title: 'Reply to the landlord' }),
];

async function mountFocus(startId: string | null = null) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany(QUEUE);
  const view = render(FocusMode, {
    props: { open: true, queue: QUEUE, startId },
    global: { plugins: [pinia] },
  });
  const dialog = await screen.findByRole('dialog', { name: t('common.focus') });
  return { view, dialog };
}

describe('FocusMode', () => {
  it('is a modal dialog that holds Tab inside and turns Escape into close', async () => {
    const outside = document.createElement('button');
    outside.textContent = 'outside';
    document.body.append(outside);
    try {
      const { view, dialog } = await mountFocus();
      expect(dialog.getAttribute('aria-modal')).toBe('true');
      await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
      for (let step = 0; step < 6; step += 1) {
        await userEvent.tab();
        expect(dialog.contains(document.activeElement)).toBe(true);
      }
      await userEvent.keyboard('{Escape}');
      expect(view.emitted('close')).toHaveLength(1);
    } finally {
      outside.remove();
    }
  });

  it('names its buttons, dims a paused watch, and Done moves on to the finished view', async () => {
    const { dialog } = await mountFocus('b');
    expect(within(dialog).getByRole('heading', { name: 'Reply to the landlord' })).toBeTruthy();
    expect(within(dialog).getByText(t('focus.remaining', { count: 1 }))).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: t('focus.exit') })).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: t('focus.skip') })).toBeTruthy();
    const watch = within(dialog).getByTestId('focus-watch');
    expect(watch.textContent?.trim()).toBe('0:00');
    expect(getComputedStyle(watch).opacity).toBe('1');
    await userEvent.click(within(dialog).getByRole('button', { name: t('focus.pause') }));
    expect(within(dialog).getByRole('button', { name: t('focus.resume') })).toBeTruthy();
    await waitFor(() => expect(getComputedStyle(watch).opacity).toBe('0.4'));
    await userEvent.click(within(dialog).getByRole('button', { name: t('focus.done') }));
    expect(await within(dialog).findByRole('heading', { name: t('focus.doneTitle') })).toBeTruthy();
    expect((await getEngine().ctx.items.get('b'))?.completedAt).toBeTruthy();
  });

  it('runs no animation when reduced motion is preferred', async () => {
    await commands.emulateReducedMotion(true);
    const { dialog } = await mountFocus();
    await userEvent.click(within(dialog).getByRole('button', { name: t('focus.skip') }));
    await userEvent.click(within(dialog).getByRole('button', { name: t('focus.skip') }));
    await within(dialog).findByRole('heading', { name: t('focus.doneTitle') });
    const running = document.getAnimations().filter((animation) => animation.playState === 'running');
    expect(running).toEqual([]);
  });

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'centres its column inside the window, running and finished (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      await commands.emulateReducedMotion(true);
      const { dialog } = await mountFocus();
      const heading = within(dialog).getByRole('heading', { name: 'Write the release notes' });
      const exit = within(dialog)
        .getByRole('button', { name: t('focus.exit') })
        .getBoundingClientRect();
      const column = heading.parentElement!.getBoundingClientRect();
      expect(Math.abs(column.left + column.width / 2 - width / 2)).toBeLessThan(2);
      expect(column.width).toBeLessThanOrEqual(640);
      expect(column.top).toBeGreaterThanOrEqual(exit.bottom);
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      await listScreenshot(`focus-running-${width}-${theme}`);
      await userEvent.click(within(dialog).getByRole('button', { name: t('focus.skip') }));
      await userEvent.click(within(dialog).getByRole('button', { name: t('focus.skip') }));
      await within(dialog).findByRole('heading', { name: t('focus.doneTitle') });
      await listScreenshot(`focus-finished-${width}-${theme}`);
    },
  );
});
