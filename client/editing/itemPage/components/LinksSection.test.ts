// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { defineComponent, h, ref } from 'vue';
import { closeScopeEngine, engineForScope, useItemsStore, usePlatform, type ItemLink } from '@core';
import { makeItem, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import LinksSection from './LinksSection.vue';

const { t, setLocale } = useI18n();
const storeEngine = useStoreEngines();

beforeAll(() => setLocale('en'));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function mount(links: ItemLink[], props: { hideEmpty?: boolean; readonly?: boolean } = {}) {
  const made = storeEngine();
  await made.ctx.items.putMany([makeItem('a', { links })]);
  const items = useItemsStore();
  await items.reload();
  const section = ref<InstanceType<typeof LinksSection> | null>(null);
  const Host = defineComponent({
    setup: () => () => {
      const item = items.byId.get('a');
      return item ? h(LinksSection, { ref: section, item, ...props }) : null;
    },
  });
  render(Host);
  return { section, stored: async () => (await made.ctx.items.get('a'))?.links ?? [] };
}

const uriField = () => screen.getByRole<HTMLInputElement>('textbox', { name: t('itemDetail.linkUriHint') });
const titleField = () =>
  screen.getByRole<HTMLInputElement>('textbox', { name: t('itemDetail.linkTitleHint') });

describe('LinksSection', () => {
  it('replaces a link saved again with a new title and moves it to the end, saving on Enter', async () => {
    const { stored } = await mount([{ uri: 'https://a.test/' }, { uri: 'https://b.test/' }]);
    await fireEvent.click(screen.getByRole('button', { name: t('itemDetail.linkAdd') }));
    await fireEvent.update(uriField(), '  https://a.test/ ');
    await fireEvent.update(titleField(), 'First');
    await fireEvent.keyDown(titleField(), { key: 'Enter' });
    await waitFor(async () =>
      expect(await stored()).toEqual([
        { uri: 'https://b.test/' },
        { uri: 'https://a.test/', title: 'First' },
      ]),
    );
    await waitFor(() =>
      expect(screen.queryByRole('textbox', { name: t('itemDetail.linkUriHint') })).toBeNull(),
    );
    expect(screen.getByRole('link', { name: 'First' }).getAttribute('rel')).toBe('noopener noreferrer');
  });

  it('refuses an invalid address with its message and keeps the text', async () => {
    const { stored } = await mount([], {});
    await fireEvent.click(screen.getByRole('button', { name: t('itemDetail.linkAdd') }));
    await fireEvent.update(uriField(), 'https://');
    await fireEvent.keyDown(uriField(), { key: 'Enter' });
    expect(await screen.findByText(t('itemDetail.linkInvalid'))).toBeTruthy();
    expect(uriField().value).toBe('https://');
    expect(await stored()).toEqual([]);
  });

  it('cancels on Escape and removes a link with its button', async () => {
    const { stored } = await mount([{ uri: 'corvane:larkpage/doc/a1' }]);
    await fireEvent.click(screen.getByRole('button', { name: t('itemDetail.linkAdd') }));
    await fireEvent.update(uriField(), 'https://c.test/');
    await fireEvent.keyDown(uriField(), { key: 'Escape' });
    expect(screen.queryByRole('textbox', { name: t('itemDetail.linkUriHint') })).toBeNull();
    expect(screen.getByText('doc a1')).toBeTruthy();
    expect(screen.queryByRole('link')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: t('itemDetail.linkRemove') }));
    await waitFor(async () => expect(await stored()).toEqual([]));
  });

  it('renders nothing while empty with hideEmpty until add() opens the form', async () => {
    const { section } = await mount([], { hideEmpty: true });
    expect(screen.queryByText(t('itemDetail.links'))).toBeNull();
    expect(section.value?.hasContent).toBe(false);
    section.value?.add();
    await waitFor(() => expect(uriField()).toBeTruthy());
    expect(section.value?.hasContent).toBe(true);
  });

  it('renders nothing when read-only without links', async () => {
    await mount([], { readonly: true });
    expect(screen.queryByText(t('itemDetail.links'))).toBeNull();
  });

  it('opens a followable link through the platform', async () => {
    const openExternal = vi.spyOn(usePlatform().links, 'openExternal').mockResolvedValue(undefined);
    await mount([{ uri: 'https://www.example.test/page', title: 'Price list' }]);
    await fireEvent.click(screen.getByRole('link', { name: 'Price list' }));
    expect(openExternal).toHaveBeenCalledWith('https://www.example.test/page');
  });

  it("writes a shared workspace's item to that workspace's database alone", async () => {
    const own = storeEngine();
    const scopeId = `w-links-${Date.now()}`;
    const shared = engineForScope(scopeId);
    try {
      await own.ctx.items.put(makeItem('a'));
      const item = makeItem('a', { links: [{ uri: 'https://a.test/' }] });
      await shared.ctx.items.put(item);
      render(LinksSection, { props: { item, scopeId } });
      await fireEvent.click(screen.getByRole('button', { name: t('itemDetail.linkRemove') }));
      await waitFor(async () => expect((await shared.ctx.items.get('a'))?.links).toEqual([]));
      expect((await own.ctx.items.get('a'))?.links).toBeUndefined();
      await shared.bus.undo();
      expect((await shared.ctx.items.get('a'))?.links).toEqual([{ uri: 'https://a.test/' }]);
    } finally {
      closeScopeEngine(scopeId);
    }
  });
});
