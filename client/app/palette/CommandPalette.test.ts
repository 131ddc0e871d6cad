// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/vue';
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
afterEach(() => cleanup());

/** Lets the pending promises and the macrotask after them run. */
const settle = () => new Promise((resolve) => setTimeout(resolve));

async function renderPalette(path = '/inbox', open = true) {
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
  const view = render(CommandPalette, {
    props: { open, undoDisabled: false },
    global: { plugins: [router] },
  });
  await settle();
  return { view, router, engine };
}

const field = () => screen.getByRole<HTMLInputElement>('combobox', { name: t('nav.search') });
const listbox = () => screen.getByRole('listbox', { name: t('nav.search') });
const options = () => screen.queryAllByRole('option');
const optionIds = () => options().map((option) => option.getAttribute('data-command-id'));
const selected = () => options().findIndex((option) => option.getAttribute('aria-selected') === 'true');
const closes = (view: ReturnType<typeof render>) => view.emitted('close')?.length ?? 0;
async function type(text: string) {
  await fireEvent.update(field(), text);
  await settle();
}
const press = (key: string, init: KeyboardEventInit & { keyCode?: number } = {}) =>
  fireEvent.keyDown(field(), { key, ...init });

describe('CommandPalette', () => {
  it('is a modal dialog named by the search with a combobox over a listbox', async () => {
    await renderPalette();
    const dialog = screen.getByRole('dialog', { name: t('nav.search') });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    const box = field();
    expect(box.getAttribute('aria-controls')).toBe(listbox().id);
    expect(box.getAttribute('aria-expanded')).toBe('true');
    expect(box.getAttribute('aria-activedescendant')).toBe('command-result-0');
    expect(selected()).toBe(0);
    expect(document.activeElement).toBe(box);
    await type('zzzzqqq');
    expect(box.getAttribute('aria-expanded')).toBe('false');
    expect(box.hasAttribute('aria-activedescendant')).toBe(false);
    // The searches beyond the titles (notes, shared lists) answer a moment later.
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain(t('command.none')));
  });

  it('wraps with the arrows, and a query change resets the index', async () => {
    await renderPalette();
    const count = options().length;
    await press('ArrowUp');
    expect(selected()).toBe(count - 1);
    await press('ArrowDown');
    expect(selected()).toBe(0);
    await press('ArrowDown');
    expect(selected()).toBe(1);
    await type('s');
    expect(selected()).toBe(0);
  });

  it('Enter runs the active row, but not while composing or with key code 229', async () => {
    const { view, router } = await renderPalette();
    await type('kowalski');
    expect(options()[0]!.textContent).toContain('Call the plumber');
    expect(options()[0]!.textContent).toContain('kowalski');
    await press('Enter', { isComposing: true });
    await press('Enter', { keyCode: 229 });
    await settle();
    expect(router.currentRoute.value.path).toBe('/inbox');
    expect(closes(view)).toBe(0);
    await press('Enter');
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/item/i1'));
    expect(closes(view)).toBe(1);
  });

  it('the clear button empties the query and refocuses the field; a backdrop click closes', async () => {
    const { view } = await renderPalette();
    await type('seeds');
    await fireEvent.click(screen.getByRole('button', { name: t('command.clear') }));
    expect(field().value).toBe('');
    expect(document.activeElement).toBe(field());
    const dialog = screen.getByRole('dialog', { name: t('nav.search') });
    await fireEvent.mouseDown(dialog);
    expect(closes(view)).toBe(0);
    await fireEvent.mouseDown(dialog.parentElement!);
    expect(closes(view)).toBe(1);
  });

  it('records the search feature once per opening and clears the query', async () => {
    const { view } = await renderPalette('/inbox', false);
    expect(usage.calls).toEqual([]);
    await view.rerender({ open: true });
    await settle();
    await type('seeds');
    expect(usage.calls).toEqual([['feature_used', { feature: 'search' }]]);
    await view.rerender({ open: false });
    await view.rerender({ open: true });
    await settle();
    expect(usage.calls).toHaveLength(2);
    expect(field().value).toBe('');
  });

  it('choosing a heading flashes it and opens its project', async () => {
    const { router } = await renderPalette();
    await type('packing');
    const row = options().find((option) => option.getAttribute('data-command-id') === 'heading:h-pack')!;
    expect(row.textContent).toContain('Summer trip');
    await fireEvent.click(row);
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/project/trip'));
    expect(useRowHighlight().highlightedId.value).toBe('h-pack');
  });

  it('an older extras load never replaces a newer one; a failure shows the partial line and Retry reloads', async () => {
    const resolvers: Array<(map: Map<string, string>) => void> = [];
    extras.impl = () => new Promise((resolve) => resolvers.push(resolve));
    const { engine } = await renderPalette();
    engine.bus.notifyChange();
    await waitFor(() => expect(resolvers).toHaveLength(2));
    expect(listbox().getAttribute('aria-busy')).toBe('true');
    resolvers[1]!(new Map([['i2', 'newer words']]));
    resolvers[0]!(new Map([['i2', 'older words']]));
    // Busy until the entries that hold the new extras are folded.
    await waitFor(() => expect(listbox().getAttribute('aria-busy')).toBe('false'));
    await type('newer');
    expect(optionIds()).toEqual(['item:i2']);
    await type('older');
    expect(options()).toHaveLength(0);
    extras.impl = () => Promise.reject(new Error('closed'));
    await fireEvent.click(screen.getByRole('checkbox', { name: t('usability.includeCompleted') }));
    engine.bus.notifyChange();
    const partial = await screen.findByText(t('command.partial'));
    await type('newer');
    expect(options()).toHaveLength(1);
    extras.impl = async () => new Map();
    await fireEvent.click(within(partial.parentElement!).getByRole('button', { name: t('command.retry') }));
    await waitFor(() => expect(screen.queryByText(t('command.partial'))).toBeNull());
  });

  it('draws the rows that can show at once and the rest after the frame; the arrows reach every row', async () => {
    const { engine } = await renderPalette();
    await engine.ctx.items.putMany(
      Array.from({ length: 60 }, (_, n) => makeItem(`many-${n}`, { title: `Errand ${n}` })),
    );
    await useItemsStore().reload();
    await settle();
    await type('errand');
    const drawnAtOnce = options().length;
    expect(drawnAtOnce).toBeGreaterThan(0);
    expect(drawnAtOnce).toBeLessThan(40);
    expect(options()[0]!.getAttribute('aria-setsize')).toBe('40');
    await waitFor(() => expect(options()).toHaveLength(40));
    expect(options()[39]!.getAttribute('aria-posinset')).toBe('40');
    await type('errand 5');
    await type('errand');
    expect(options().length).toBeLessThan(40);
    await press('ArrowUp');
    const last = options().at(-1)!;
    expect(last.id).toBe('command-result-39');
    expect(last.getAttribute('aria-selected')).toBe('true');
    expect(field().getAttribute('aria-activedescendant')).toBe('command-result-39');
  });

  it("a row that shows another project after a keystroke shows that project's progress", async () => {
    const { engine } = await renderPalette();
    await engine.ctx.projects.putMany([
      makeProject('half', { name: 'Moving half' }),
      makeProject('none', { name: 'Moving none' }),
    ]);
    await engine.ctx.items.putMany([
      makeItem('h1', { title: 'Box books', projectId: 'half', completedAt: '2025-01-01T08:00:00.000Z' }),
      makeItem('h2', { title: 'Box plates', projectId: 'half' }),
    ]);
    await Promise.all([useProjectsStore().reload(), useItemsStore().reload()]);
    await settle();
    const firstRing = () => options()[0]!.querySelector('.project-ring')!.getAttribute('data-shape');
    await type('moving half');
    expect(optionIds()[0]).toBe('project:half');
    expect(firstRing()).toBe('pie');
    await type('moving none');
    expect(optionIds()[0]).toBe('project:none');
    expect(firstRing()).toBe('empty');
  });

  it('finds a record added while open once its entry is folded', async () => {
    const { engine } = await renderPalette();
    await type('lantern');
    expect(options()).toHaveLength(0);
    await engine.ctx.items.putMany([makeItem('late', { title: 'Buy a lantern' })]);
    await useItemsStore().reload();
    await waitFor(() => expect(optionIds()).toEqual(['item:late']));
  });
});
