import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter, RouterView } from 'vue-router';
import { defineComponent, h } from 'vue';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { paintPage, resetPage } from '../testing/browserPage';

const attachFile = vi.hoisted(() => vi.fn());
vi.mock('@core', async (original) => {
  const real = await original<typeof import('@core')>();
  return {
    ...real,
    attachFile,
    // The page's inline images are attached through its item writer: the same stand-in stores them.
    useItemWriter: (...scope: Parameters<typeof real.useItemWriter>) => ({
      ...real.useItemWriter(...scope),
      attach: (file: Blob, parent: object) => attachFile(null, null, file, parent),
    }),
  };
});

const core = await import('@core');
const { default: ItemPage } = await import('./ItemPage.vue');

const { t, setLocale } = useI18n();
const engines = useTestEngines();

// The editor is its own chunk; its first load is not part of what these tests wait for.
beforeAll(async () => {
  setLocale('en');
  await import('../richText/components/RichTextEditor.vue');
}, 60_000);
afterEach(() => {
  cleanup();
  resetPage();
  useToast().toasts.splice(0);
  attachFile.mockReset();
});

async function mountPage() {
  await paintPage('light', 1280);
  const engine = core.setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.put(makeItem('i1', { title: 'Paint the fence' }));
  await core.useItemsStore().reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/item/:id', component: ItemPage, props: (to) => ({ itemId: String(to.params.id) }) }],
  });
  await router.push('/item/i1');
  render(defineComponent({ setup: () => () => h(RouterView) }), { global: { plugins: [pinia, router] } });
  await waitFor(
    () => expect(document.querySelector('.cvn-item-page__body [contenteditable="true"]')).not.toBeNull(),
    { timeout: 10_000 },
  );
}

function drop(target: Element, file: File): DragEvent {
  const data = new DataTransfer();
  data.items.add(file);
  const box = target.getBoundingClientRect();
  const event = new DragEvent('drop', {
    dataTransfer: data,
    bubbles: true,
    cancelable: true,
    clientX: box.left + 10,
    clientY: box.top + 10,
  });
  target.dispatchEvent(event);
  return event;
}

const png = () => new File([new Uint8Array([137, 80, 78, 71])], 'fence.png', { type: 'image/png' });
const pdf = () => new File(['%PDF'], 'quote.pdf', { type: 'application/pdf' });

describe('ItemPage file drops', () => {
  it('gives an image dropped on the body to the editor alone, as one attachment of the item', async () => {
    attachFile.mockResolvedValue({ attachment: { id: 'att1' }, inlineSrc: 'att:att1' });
    await mountPage();
    const body = document.querySelector('.cvn-item-page__body [contenteditable="true"]')!;
    expect(drop(body, png()).defaultPrevented).toBe(true);
    await waitFor(() => expect(attachFile).toHaveBeenCalledTimes(1));
    expect(attachFile.mock.calls[0]![2]).toMatchObject({ name: 'fence.png' });
    expect(attachFile.mock.calls[0]![3]).toEqual({ itemId: 'i1' });
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(attachFile).toHaveBeenCalledTimes(1);
  });

  it('attaches any other file dropped on the page, and says so when that fails', async () => {
    attachFile.mockResolvedValueOnce({ attachment: { id: 'att2' }, inlineSrc: 'att:att2' });
    await mountPage();
    const title = screen.getByRole('textbox', { name: t('itemDetail.untitled') });
    drop(title, pdf());
    await waitFor(() => expect(attachFile).toHaveBeenCalledTimes(1));
    expect(attachFile.mock.calls[0]![2]).toMatchObject({ name: 'quote.pdf' });
    expect(attachFile.mock.calls[0]![3]).toMatchObject({ itemId: 'i1' });
    expect(useToast().toasts).toHaveLength(0);

    attachFile.mockRejectedValueOnce(new Error('disk full'));
    drop(title, pdf());
    await waitFor(() =>
      expect(useToast().toasts.map((toast) => toast.message)).toContain(t('usability.attachmentFailed')),
    );
  });
});
