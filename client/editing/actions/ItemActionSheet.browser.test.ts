import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { defineComponent, h } from 'vue';
import { setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { paintPage, resetPage, screenshot, THEMES } from '../testing/browserPage';
import ItemActionSheet from './ItemActionSheet.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  resetPage();
});

async function mountSheet() {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.put(makeItem('i1', { title: 'Call the plumber', inbox: false, areaId: 'a1' }));
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  const onClose = vi.fn();
  const onFocus = vi.fn();
  const onDelete = vi.fn();
  const events: string[] = [];
  const Host = defineComponent({
    setup: () => () =>
      h(ItemActionSheet, {
        open: true,
        item: items.byId.get('i1'),
        onClose: () => (events.push('close'), onClose()),
        onFocus: () => (events.push('focus'), onFocus()),
        onDelete: () => (events.push('delete'), onDelete()),
      }),
  });
  render(Host, { global: { plugins: [pinia, router] } });
  return { events };
}

describe('ItemActionSheet', () => {
  it.each(THEMES)(
    'shows the item’s title and its entries with More and Delete last at 390 px (%s)',
    async (theme) => {
      await paintPage(theme, 390, 844);
      await mountSheet();
      const sheet = await screen.findByRole('dialog', { name: 'Call the plumber' });
      const rows = [...sheet.querySelectorAll<HTMLElement>('.action-sheet__row')];
      expect(rows.at(-1)!.textContent).toContain(t('common.delete'));
      expect(rows.at(-2)!.textContent).toContain(t('itemMenu.more'));
      const box = sheet.getBoundingClientRect();
      expect(box.left).toBeGreaterThanOrEqual(24 - 0.5);
      expect(box.right).toBeLessThanOrEqual(390 - 24 + 0.5);
      await screenshot(`action-sheet-390-${theme}`);
      await userEvent.click(screen.getByRole('button', { name: t('itemMenu.more') }));
      const more = [...sheet.querySelectorAll<HTMLElement>('.action-sheet__row')].map((row) =>
        row.textContent?.trim(),
      );
      expect(more).toEqual([
        t('itemMenu.createRelated'),
        t('itemMenu.remind'),
        t('itemMenu.copy'),
        t('itemMenu.openIn'),
        t('itemMenu.duplicate'),
      ]);
    },
  );

  it('emits delete then close for Delete, and focus then close for Focus', async () => {
    await paintPage('light', 390, 844);
    const { events } = await mountSheet();
    await screen.findByRole('dialog');
    await userEvent.click(screen.getByRole('button', { name: t('common.delete') }));
    await userEvent.click(screen.getByRole('button', { name: t('common.focus') }));
    await waitFor(() => expect(events).toEqual(['delete', 'close', 'close', 'focus', 'close', 'close']));
  });
});
