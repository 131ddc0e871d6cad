// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { useHeadingsStore, useItemsStore, useProjectsStore } from '@core';
import { makeHeading, makeItem, makeProject, richTextDoc, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useRowHighlight } from '@lists';
import { createAppRouter } from '../router/createAppRouter';
import CommandPalette from './CommandPalette.vue';

const usage = vi.hoisted(() => ({ calls: [] as unknown[][] }));
vi.mock('@sync', async (original) => ({
  ...(await original<typeof import('@sync')>()),
  trackUsage: (...args: unknown[]) => void usage.calls.push(args),
}));
const extras = vi.hoisted(() => ({ impl: null as null | (() => Promise<Map<string, string>>) }));
vi.mock('./itemSearchExtras', async (original) => {
  const real = await original<typeof import('./itemSearchExtras')>();
  return { itemSearchExtras: (ctx: never) => (extras.impl ? extras.impl() : real.itemSearchExtras(ctx)) };
});

const { t } = useI18n();
const storeEngine = useStoreEngines();

beforeEach(() => {
  usage.calls = [];
  extras.impl = null;
});
afterEach(() => {
  document.body.innerHTML = '';
});

async function mountPalette(path = '/inbox', open = true) {
  const engine = storeEngine();
  await engine.ctx.projects.putMany([makeProject('trip', { name: 'Summer trip' })]);
  await engine.ctx.headings.putMany([makeHeading('h-pack', 'trip', { title: 'Packing' })]);
  await engine.ctx.items.putMany([
    makeItem('i1', { title: 'Call the plumber', body: richTextDoc('ask about the kowalski quote') }),
    makeItem('i2', { title: 'Buy seeds' }),
  ]);
  await Promise.all([useProjectsStore().reload(), useHeadingsStore().reload(), useItemsStore().reload()]);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  const wrapper = mount(CommandPalette, {
    props: { open, undoDisabled: false },
    global: { plugins: [router] },
    attachTo: document.body,
  });
  await flushPromises();
  return { wrapper, router, engine };
}

type Wrapper = Awaited<ReturnType<typeof mountPalette>>['wrapper'];
const field = (wrapper: Wrapper) => wrapper.get('input[role="combobox"]');
const options = (wrapper: Wrapper) => wrapper.findAll('[role="option"]');
const selected = (wrapper: Wrapper) =>
  options(wrapper).findIndex((option) => option.attributes('aria-selected') === 'true');
async function type(wrapper: Wrapper, text: string) {
  await field(wrapper).setValue(text);
  await flushPromises();
}

describe('CommandPalette', () => {
  it('is a modal dialog named by the search with a combobox over a listbox', async () => {
    const { wrapper } = await mountPalette();
    const dialog = wrapper.get('[role="dialog"]');
    expect(dialog.attributes('aria-modal')).toBe('true');
    expect(dialog.attributes('aria-label')).toBe(t('nav.search'));
    const box = field(wrapper);
    expect(box.attributes('aria-label')).toBe(t('nav.search'));
    expect(box.attributes('aria-controls')).toBe('command-results');
    expect(box.attributes('aria-expanded')).toBe('true');
    expect(box.attributes('aria-activedescendant')).toBe('command-result-0');
    expect(wrapper.get('#command-results').attributes('role')).toBe('listbox');
    expect(selected(wrapper)).toBe(0);
    expect(document.activeElement).toBe(box.element);
    await type(wrapper, 'zzzzqqq');
    expect(box.attributes('aria-expanded')).toBe('false');
    expect(box.attributes('aria-activedescendant')).toBeUndefined();
    expect(wrapper.text()).toContain(t('command.none'));
  });

  it('wraps with the arrows, and a query change resets the index', async () => {
    const { wrapper } = await mountPalette();
    const count = options(wrapper).length;
    await field(wrapper).trigger('keydown', { key: 'ArrowUp' });
    expect(selected(wrapper)).toBe(count - 1);
    await field(wrapper).trigger('keydown', { key: 'ArrowDown' });
    expect(selected(wrapper)).toBe(0);
    await field(wrapper).trigger('keydown', { key: 'ArrowDown' });
    expect(selected(wrapper)).toBe(1);
    await type(wrapper, 's');
    expect(selected(wrapper)).toBe(0);
  });

  it('Enter runs the active row, but not while composing or with key code 229', async () => {
    const { wrapper, router } = await mountPalette();
    await type(wrapper, 'kowalski');
    expect(options(wrapper)[0]!.text()).toContain('Call the plumber');
    expect(options(wrapper)[0]!.text()).toContain('kowalski');
    await field(wrapper).trigger('keydown', { key: 'Enter', isComposing: true });
    await field(wrapper).trigger('keydown', { key: 'Enter', keyCode: 229 });
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/inbox');
    expect(wrapper.emitted('close')).toBeUndefined();
    await field(wrapper).trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/item/i1');
    expect(wrapper.emitted('close')).toHaveLength(1);
  });

  it('the clear button empties the query and refocuses the field; a backdrop click closes', async () => {
    const { wrapper } = await mountPalette();
    await type(wrapper, 'seeds');
    const clear = wrapper.get(`button[aria-label="${t('command.clear')}"]`);
    await clear.trigger('click');
    expect((field(wrapper).element as HTMLInputElement).value).toBe('');
    expect(document.activeElement).toBe(field(wrapper).element);
    await wrapper.get('[role="dialog"]').trigger('mousedown');
    expect(wrapper.emitted('close')).toBeUndefined();
    await wrapper.get('.command-palette').trigger('mousedown');
    expect(wrapper.emitted('close')).toHaveLength(1);
  });

  it('records the search feature once per opening and clears the query', async () => {
    const { wrapper } = await mountPalette('/inbox', false);
    expect(usage.calls).toEqual([]);
    await wrapper.setProps({ open: true });
    await flushPromises();
    await type(wrapper, 'seeds');
    expect(usage.calls).toEqual([['feature_used', { feature: 'search' }]]);
    await wrapper.setProps({ open: false });
    await wrapper.setProps({ open: true });
    await flushPromises();
    expect(usage.calls).toHaveLength(2);
    expect((field(wrapper).element as HTMLInputElement).value).toBe('');
  });

  it('choosing a heading flashes it and opens its project', async () => {
    const { wrapper, router } = await mountPalette();
    await type(wrapper, 'packing');
    const row = options(wrapper).find((option) => option.attributes('data-command-id') === 'heading:h-pack')!;
    expect(row.text()).toContain('Summer trip');
    await row.trigger('click');
    await flushPromises();
    expect(useRowHighlight().highlightedId.value).toBe('h-pack');
    expect(router.currentRoute.value.path).toBe('/project/trip');
  });

  it('an older extras load never replaces a newer one; a failure shows the partial line and Retry reloads', async () => {
    const resolvers: Array<(map: Map<string, string>) => void> = [];
    extras.impl = () => new Promise((resolve) => resolvers.push(resolve));
    const { wrapper, engine } = await mountPalette();
    engine.bus.notifyChange();
    await flushPromises();
    expect(resolvers).toHaveLength(2);
    const busy = () => wrapper.get('#command-results').attributes('aria-busy');
    expect(busy()).toBe('true');
    resolvers[1]!(new Map([['i2', 'newer words']]));
    resolvers[0]!(new Map([['i2', 'older words']]));
    await flushPromises();
    // Busy until the entries that hold the new extras are folded.
    await vi.waitFor(() => expect(busy()).toBe('false'));
    await type(wrapper, 'newer');
    expect(options(wrapper).map((option) => option.attributes('data-command-id'))).toEqual(['item:i2']);
    await type(wrapper, 'older');
    expect(options(wrapper)).toHaveLength(0);
    extras.impl = () => Promise.reject(new Error('closed'));
    await wrapper.get('footer input').trigger('change');
    engine.bus.notifyChange();
    await flushPromises();
    expect(wrapper.text()).toContain(t('command.partial'));
    await type(wrapper, 'newer');
    expect(options(wrapper)).toHaveLength(1);
    extras.impl = async () => new Map();
    await wrapper.get(`.command-palette__retry`).trigger('click');
    await flushPromises();
    expect(wrapper.text()).not.toContain(t('command.partial'));
  });

  it('draws the rows that can show at once and the rest after the frame; the arrows reach every row', async () => {
    const { wrapper, engine } = await mountPalette();
    await engine.ctx.items.putMany(
      Array.from({ length: 60 }, (_, n) => makeItem(`many-${n}`, { title: `Errand ${n}` })),
    );
    await useItemsStore().reload();
    await flushPromises();
    await type(wrapper, 'errand');
    const drawnAtOnce = options(wrapper).length;
    expect(drawnAtOnce).toBeGreaterThan(0);
    expect(drawnAtOnce).toBeLessThan(40);
    expect(options(wrapper)[0]!.attributes('aria-setsize')).toBe('40');
    await vi.waitFor(() => expect(options(wrapper)).toHaveLength(40));
    expect(options(wrapper)[39]!.attributes('aria-posinset')).toBe('40');
    await type(wrapper, 'errand 5');
    await type(wrapper, 'errand');
    expect(options(wrapper).length).toBeLessThan(40);
    await field(wrapper).trigger('keydown', { key: 'ArrowUp' });
    const last = options(wrapper).at(-1)!;
    expect(last.attributes('id')).toBe('command-result-39');
    expect(last.attributes('aria-selected')).toBe('true');
    expect(field(wrapper).attributes('aria-activedescendant')).toBe('command-result-39');
  });

  it("a row that shows another project after a keystroke shows that project's progress", async () => {
    const { wrapper, engine } = await mountPalette();
    await engine.ctx.projects.putMany([
      makeProject('half', { name: 'Moving half' }),
      makeProject('none', { name: 'Moving none' }),
    ]);
    await engine.ctx.items.putMany([
      makeItem('h1', { title: 'Box books', projectId: 'half', completedAt: '2025-01-01T08:00:00.000Z' }),
      makeItem('h2', { title: 'Box plates', projectId: 'half' }),
    ]);
    await Promise.all([useProjectsStore().reload(), useItemsStore().reload()]);
    await flushPromises();
    const firstRing = () => options(wrapper)[0]!.get('.project-ring').attributes('data-shape');
    await type(wrapper, 'moving half');
    expect(options(wrapper)[0]!.attributes('data-command-id')).toBe('project:half');
    expect(firstRing()).toBe('pie');
    await type(wrapper, 'moving none');
    expect(options(wrapper)[0]!.attributes('data-command-id')).toBe('project:none');
    expect(firstRing()).toBe('empty');
  });

  it('finds a record added while open once its entry is folded', async () => {
    const { wrapper, engine } = await mountPalette();
    await type(wrapper, 'lantern');
    expect(options(wrapper)).toHaveLength(0);
    await engine.ctx.items.putMany([makeItem('late', { title: 'Buy a lantern' })]);
    await useItemsStore().reload();
    await vi.waitFor(() =>
      expect(options(wrapper).map((option) => option.attributes('data-command-id'))).toEqual(['item:late']),
    );
  });
});
