import { afterEach, describe, expect, it } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { computed, defineComponent, h, onBeforeUnmount, onMounted, shallowRef, type VNodeChild } from 'vue';
import { draggable } from '@atlaskit/pragmatic-drag-and-drop/element/adapter';
import { setEngine, useItemsStore, useProjectsStore, type Item } from '@core';
import { makeItem, makeProject, useTestEngines } from '@core/testing';
import { openRegisteredComposer } from '@editing';
import { useI18n } from '@i18n';
import { useOverlays, useToast } from '@shell';
import type { ItemDragPayload } from '../dnd/itemDragData';
import { viewOptions } from '../listView/defaults';
import { useListView } from '../listView/useListView';
import ItemList from './ItemList.vue';
import { countCellUpdates } from '../testing/cellUpdates';
import { paintListPage, resetListPage } from '../testing/listPage';
import SectionDrop from './SectionDrop.vue';

const engines = useTestEngines();
const overlays = useOverlays();
const toasts = useToast();
const { t, setLocale } = useI18n();

afterEach(() => {
  cleanup();
  localStorage.clear();
  overlays.quickAddOpen = false;
  overlays.quickAddContext = {};
  resetListPage();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  useListView('inbox', viewOptions('inbox').initial).reset();
});

type RowSlot = (props: { item: { id: string; title: string } }) => VNodeChild;

/** Renders the inbox's rows in an ItemList inside a frame of the given style. */
function renderInbox(row: RowSlot, frameStyle = '', mixins: object[] = []): void {
  const pinia = createPinia();
  setActivePinia(pinia);
  const items = useItemsStore();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  const Host = defineComponent({
    setup: () => () =>
      h('div', { style: frameStyle }, [
        h(ItemList, { items: items.inbox, viewId: 'list', title: 'Rows' }, { row }),
      ]),
  });
  render(Host, { global: { plugins: [pinia, router], mixins } });
}

async function loadStores(): Promise<void> {
  await Promise.all([useItemsStore().reload(), useProjectsStore().reload()]);
}

describe('ItemList render isolation', () => {
  it('re-renders only the cell of the item that changed, and none for an unrelated table', async () => {
    const engine = setEngine(engines());
    const ids = ['a', 'b', 'c', 'd', 'e'];
    await engine.ctx.items.putMany(ids.map((id) => makeItem(id, { title: `Row ${id}`, order: id })));
    const renders = new Map<string, number>();
    renderInbox(({ item }) => {
      renders.set(item.id, (renders.get(item.id) ?? 0) + 1);
      return h('div', { role: 'listitem', 'aria-label': item.title }, item.title);
    });
    await loadStores();
    await screen.findByRole('listitem', { name: 'Row e' });
    renders.clear();
    await useItemsStore().update('c', { title: 'Row c changed' });
    await screen.findByRole('listitem', { name: 'Row c changed' });
    expect(Object.fromEntries(renders)).toEqual({ c: 1 });
    renders.clear();
    const projects = useProjectsStore();
    await engine.ctx.projects.putMany([makeProject('p1', { name: 'Elsewhere' })]);
    await projects.reload();
    await waitFor(() => expect(projects.byId.has('p1')).toBe(true));
    expect(renders.size).toBe(0);
  });
});

/** A list of rows a..`last` whose cell updates are counted, with clicks and the picked rows' ids. */
async function mountCountedList(ids: readonly string[]) {
  const engine = setEngine(engines());
  await engine.ctx.items.putMany(ids.map((id) => makeItem(id, { title: `Row ${id}`, order: id })));
  const { updates, mixin: countCells } = countCellUpdates();
  renderInbox(
    ({ item }) => h('div', { class: 'row', role: 'listitem', 'aria-label': item.title }, item.title),
    '',
    [countCells],
  );
  await loadStores();
  await screen.findByRole('listitem', { name: `Row ${ids.at(-1)}` });
  const click = (id: string, init: MouseEventInit) =>
    screen
      .getByRole('listitem', { name: `Row ${id}` })
      .dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ...init }));
  const pickedIds = () =>
    [...document.querySelectorAll<HTMLElement>('.selectable-row.is-selected')].map(
      (row) => row.dataset.selectId,
    );
  const afterFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  return { updates, click, pickedIds, afterFrame };
}

describe('ItemList selection', () => {
  // With a mouse the picks show on the rows' own elements: neither a pick nor a range draws a
  // cell again, and a cell drawn again for something else shows its pick of that moment.
  const pressedIds = () =>
    screen
      .getAllByRole('button', { name: t('common.select') })
      .filter((tap) => tap.getAttribute('aria-pressed') === 'true')
      .map((tap) => tap.closest<HTMLElement>('.selectable-row')!.dataset.selectId);

  it('a pick once the selection is on draws no cell again and shows on its row', async () => {
    const { updates, click, pickedIds, afterFrame } = await mountCountedList(['a', 'b', 'c', 'd', 'e']);
    click('b', { ctrlKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['b']));
    expect(pressedIds()).toEqual(['b']);
    updates.clear();
    for (const step of [
      { id: 'd', picked: ['b', 'd'] },
      { id: 'b', picked: ['d'] },
    ]) {
      click(step.id, { ctrlKey: true });
      await waitFor(() => expect(pickedIds()).toEqual(step.picked));
      await afterFrame();
      expect(Object.fromEntries(updates)).toEqual({});
      expect(pressedIds()).toEqual(step.picked);
    }
  });

  it('a Shift-range inside the selection draws no cell again; the picks and pressed taps follow it', async () => {
    const { updates, click, pickedIds, afterFrame } = await mountCountedList(['a', 'b', 'c', 'd', 'e', 'f']);
    click('b', { ctrlKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['b']));
    for (const step of [
      { to: 'e', picked: ['b', 'c', 'd', 'e'] },
      { to: 'c', picked: ['b', 'c'] },
      { to: 'a', picked: ['a', 'b'] },
    ]) {
      updates.clear();
      click(step.to, { shiftKey: true });
      await waitFor(() => expect(pickedIds()).toEqual(step.picked));
      await afterFrame();
      expect(Object.fromEntries(updates)).toEqual({});
      expect(pressedIds()).toEqual(step.picked);
    }
  });

  it('a cell drawn again for its item shows the pick it has then, flipped since its last render or not', async () => {
    const { updates, click, pickedIds, afterFrame } = await mountCountedList(['a', 'b', 'c', 'd']);
    const items = useItemsStore();
    click('a', { ctrlKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['a']));
    let edits = 0;
    for (const step of [
      // c was last drawn unpicked and is picked by the range; then unpicked after its render picked.
      { to: 'c', picked: ['a', 'b', 'c'] },
      { to: 'b', picked: ['a', 'b'] },
      { to: 'd', picked: ['a', 'b', 'c', 'd'] },
    ]) {
      click(step.to, { shiftKey: true });
      await waitFor(() => expect(pickedIds()).toEqual(step.picked));
      updates.clear();
      edits += 1;
      await items.update('c', { title: `Row c edit ${edits}` });
      await screen.findByRole('listitem', { name: `Row c edit ${edits}` });
      await afterFrame();
      expect(Object.fromEntries(updates)).toEqual({ c: 1 });
      expect(pickedIds()).toEqual(step.picked);
      expect(pressedIds()).toEqual(step.picked);
    }
  });

  it('turning the selection on and off draws no cell again: each row gains its tap layer last, then loses it', async () => {
    const { updates, click, pickedIds, afterFrame } = await mountCountedList(['a', 'b', 'c', 'd']);
    const wrappers = () => [...document.querySelectorAll<HTMLElement>('.selectable-row')];
    const taps = () => screen.queryAllByRole('button', { name: t('common.select') });
    expect(taps()).toHaveLength(0);
    updates.clear();
    click('b', { ctrlKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['b']));
    await afterFrame();
    expect(Object.fromEntries(updates)).toEqual({});
    expect(taps()).toHaveLength(4);
    expect(wrappers().map((wrapper) => wrapper.lastElementChild?.getAttribute('aria-label'))).toEqual(
      Array(4).fill(t('common.select')),
    );
    expect(pressedIds()).toEqual(['b']);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await waitFor(() => expect(taps()).toHaveLength(0));
    await afterFrame();
    expect(Object.fromEntries(updates)).toEqual({});
    expect(pickedIds()).toEqual([]);
  });

  it('a Shift-press focuses its row at once, and its click ranges from the row focused before', async () => {
    const { click, pickedIds } = await mountCountedList(['a', 'b', 'c', 'd', 'e']);
    const rowOf = (id: string) => screen.getByRole('listitem', { name: `Row ${id}` });
    const press = (id: string) =>
      rowOf(id).dispatchEvent(
        new MouseEvent('mousedown', { bubbles: true, cancelable: true, shiftKey: true }),
      );
    rowOf('b').setAttribute('tabindex', '-1');
    rowOf('d').setAttribute('tabindex', '-1');
    rowOf('b').focus();
    press('d');
    expect(document.activeElement).toBe(rowOf('d'));
    click('d', { shiftKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['b', 'c', 'd']));
    expect(document.activeElement).toBe(rowOf('d'));
  });

  it('a Shift-click that came without its press still moves the focus to its row', async () => {
    const { click, pickedIds } = await mountCountedList(['a', 'b', 'c']);
    const rowOf = (id: string) => screen.getByRole('listitem', { name: `Row ${id}` });
    for (const id of ['a', 'c']) rowOf(id).setAttribute('tabindex', '-1');
    rowOf('a').focus();
    click('c', { shiftKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['a', 'b', 'c']));
    await waitFor(() => expect(document.activeElement).toBe(rowOf('c')));
  });

  it('leaving the selection and coming back shows only the new pick', async () => {
    const { click, pickedIds } = await mountCountedList(['a', 'b', 'c']);
    click('a', { ctrlKey: true });
    click('b', { shiftKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['a', 'b']));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await waitFor(() => expect(document.querySelectorAll('.selectable-row__tap')).toHaveLength(0));
    expect(pickedIds()).toEqual([]);
    click('c', { ctrlKey: true });
    await waitFor(() => expect(pickedIds()).toEqual(['c']));
    expect(pressedIds()).toEqual(['c']);
  });

  it('turning the selection on gives the tap layers no listeners, and a tap still picks its row', async () => {
    const { click, pickedIds } = await mountCountedList(['a', 'b', 'c', 'd']);
    const added: EventTarget[] = [];
    const addEventListener = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (this: EventTarget, ...args) {
      added.push(this);
      return addEventListener.apply(this, args);
    };
    try {
      click('b', { ctrlKey: true });
      await waitFor(() =>
        expect(screen.getAllByRole('button', { name: t('common.select') })).toHaveLength(4),
      );
    } finally {
      EventTarget.prototype.addEventListener = addEventListener;
    }
    const taps = screen.getAllByRole('button', { name: t('common.select') });
    expect(added.filter((target) => taps.includes(target as HTMLElement))).toEqual([]);
    await userEvent.click(taps[3]!);
    await waitFor(() => expect(pickedIds()).toEqual(['b', 'd']));
    expect(taps[3]!.getAttribute('aria-pressed')).toBe('true');
  });
});

describe('ItemList layout of a long list', () => {
  it('keeps the same height from frame to frame once scrolled to its end, every row at its full height', async () => {
    const engine = setEngine(engines());
    const ids = Array.from({ length: 200 }, (_, index) => `r${String(index).padStart(3, '0')}`);
    await engine.ctx.items.putMany(ids.map((id) => makeItem(id, { title: `Row ${id}`, order: id })));
    renderInbox(
      ({ item }) => h('div', { role: 'listitem', style: 'height: 40px' }, item.title),
      'display: flex; flex-direction: column; height: 600px',
    );
    await loadStores();
    await screen.findByText('Row r199');
    const body = document.querySelector<HTMLElement>('[data-scroll-root]')!;
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    // Rows drawn for the first time settle from the estimate to their own height, then stay.
    for (let frame = 0; frame < 10; frame += 1) {
      body.scrollTop = body.scrollHeight;
      await nextFrame();
    }
    const heights: number[] = [];
    for (let frame = 0; frame < 6; frame += 1) {
      await nextFrame();
      heights.push(body.scrollHeight);
    }
    expect(new Set(heights).size).toBe(1);
    const cells = Array.from(document.querySelectorAll<HTMLElement>('.list-row-cell'));
    expect(cells).toHaveLength(200);
    expect(Math.min(...cells.map((cell) => cell.getBoundingClientRect().height))).toBeGreaterThanOrEqual(40);
  });
});

interface SectionFixture {
  loose?: boolean;
  sections?: boolean;
}

/** A project's list over the real stores, with two heading sections unless told otherwise. */
async function mountProjectList({ loose = false, sections = true }: SectionFixture = {}) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.projects.putMany([makeProject('p1', { name: 'Garden' })]);
  await engine.ctx.items.putMany([
    makeItem('a', { title: 'Dig the bed', projectId: 'p1', headingId: 'h1', order: 'a' }),
    makeItem('b', { title: 'Buy seeds', projectId: 'p1', headingId: 'h2', order: 'b' }),
    ...(loose ? [makeItem('c', { title: 'Loose task', projectId: 'p1', order: 'c' })] : []),
  ]);
  const items = useItemsStore();
  const projects = useProjectsStore();
  await Promise.all([items.reload(), projects.reload()]);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  const shown = computed(() =>
    [...items.byId.values()].filter((item) => item.projectId === 'p1' && !item.completedAt),
  );
  const Host = defineComponent({
    setup: () => () =>
      h(
        ItemList,
        {
          items: shown.value,
          viewId: 'project:p1',
          title: 'Garden',
          initialView: { groupBy: 'heading' },
          addContext: { projectId: 'p1' },
          sections: sections ? SECTIONS : undefined,
          moveToSection: () => undefined,
        },
        {
          row: ({ item }: { item: Item }) =>
            h('div', { role: 'listitem', 'aria-label': item.title }, item.title),
          section: ({ headingId, add }: { headingId: string; add: () => void }) =>
            h('div', { class: 'test-section', 'data-heading': headingId }, [
              h('button', { type: 'button', onClick: add }, `Add to ${headingId}`),
            ]),
        },
      ),
  });
  render(Host, { global: { plugins: [pinia, router] } });
  await screen.findByRole('listitem', { name: 'Buy seeds' });
  return { engine, items };
}

const SECTIONS = [
  { id: 'h1', title: 'Prepare' },
  { id: 'h2', title: 'Plant' },
];

/** The shown rows, section headers and the composer, in document order, by a short name each. */
function bodyOrder(): string[] {
  const body = screen.getByRole('list', { name: 'Garden' });
  return [
    ...body.querySelectorAll<HTMLElement>(
      '[role="listitem"][aria-label], .test-section, [data-testid="item-composer-input"]',
    ),
  ].map((element) =>
    element.matches('.test-section')
      ? `section ${element.dataset.heading}`
      : element.matches('[role="listitem"]')
        ? element.getAttribute('aria-label')!
        : 'composer',
  );
}

describe('ItemList composer', () => {
  it.each([
    {
      name: 'a section header opens it at the end of its section, and its item lands there',
      fixture: {},
      open: () => userEvent.click(screen.getByRole('button', { name: 'Add to h1' })),
      order: ['section h1', 'Dig the bed', 'composer', 'section h2', 'Buy seeds'],
      headingId: 'h1',
    },
    {
      name: 'the list opens it at the top while no item is outside a section',
      fixture: {},
      open: async () => expect(openRegisteredComposer()).toBe(true),
      order: ['composer', 'section h1', 'Dig the bed', 'section h2', 'Buy seeds'],
      headingId: undefined,
    },
    {
      name: 'the list opens it after the items outside any section',
      fixture: { loose: true },
      open: async () => expect(openRegisteredComposer()).toBe(true),
      order: ['Loose task', 'composer', 'section h1', 'Dig the bed', 'section h2', 'Buy seeds'],
      headingId: undefined,
    },
    {
      name: 'without sections it opens after every row',
      fixture: { sections: false },
      open: async () => expect(openRegisteredComposer()).toBe(true),
      order: ['Dig the bed', 'Buy seeds', 'composer'],
      headingId: undefined,
    },
  ])('$name', async ({ fixture, open, order, headingId }) => {
    const { engine } = await mountProjectList(fixture);
    await open();
    const input = await screen.findByRole('textbox');
    expect(bodyOrder()).toEqual(order);
    await userEvent.type(input, 'Water it{Enter}');
    await waitFor(async () => {
      const made = (await engine.ctx.items.all()).find((item) => item.title === 'Water it');
      expect(made).toMatchObject({ projectId: 'p1' });
      expect(made?.headingId ?? undefined).toBe(headingId);
    });
  });

  it.each([
    { typed: 'Call the nursery', context: { projectId: 'p1', headingId: 'h2', title: 'Call the nursery' } },
    { typed: '', context: { projectId: 'p1', headingId: 'h2' } },
  ])('hands "$typed" to Quick Add with its section', async ({ typed, context }) => {
    await mountProjectList();
    await userEvent.click(screen.getByRole('button', { name: 'Add to h2' }));
    const input = await screen.findByRole('textbox');
    if (typed) await userEvent.type(input, typed);
    await userEvent.keyboard('{Control>}{Enter}{/Control}');
    await waitFor(() => expect(overlays.quickAddOpen).toBe(true));
    expect(overlays.quickAddContext).toEqual(context);
    await waitFor(() => expect(screen.queryByRole('textbox')).toBeNull());
  });
});

describe('SectionDrop', () => {
  /** A row-like element the toolkit drags with the given payload, and a section header to drop on. */
  function mountDrop(payload: ItemDragPayload) {
    const dropped: string[] = [];
    const Host = defineComponent({
      setup() {
        const source = shallowRef<HTMLElement | null>(null);
        let stop = () => {};
        onMounted(() => {
          stop = draggable({ element: source.value!, getInitialData: () => ({ ...payload }) });
        });
        onBeforeUnmount(() => stop());
        return () =>
          h('div', { style: 'padding: 20px; width: 400px' }, [
            h('div', { ref: source, 'data-testid': 'source', style: 'height: 36px' }, 'Dragged row'),
            h('div', { style: 'height: 80px' }),
            h(
              SectionDrop,
              { group: 'project:p1', sectionKey: 'h1', onDrop: (id: string) => dropped.push(id) },
              () => h('div', { 'data-testid': 'header', style: 'height: 40px' }, 'Prepare'),
            ),
            h('div', { 'data-testid': 'away', style: 'height: 80px' }),
          ]);
      },
    });
    render(Host);
    return dropped;
  }
  const centre = (testId: string) => {
    const box = screen.getByTestId(testId).getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2] as const;
  };
  const twoFrames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const ringOf = () => getComputedStyle(screen.getByTestId('header').parentElement!).boxShadow;

  afterEach(async () => {
    await commands.testMouse('up');
  });

  it.each([
    { group: 'project:p1', accepted: true },
    { group: 'project:p2', accepted: false },
  ])('a row of group $group: ring while over, drop → $accepted', async ({ group, accepted }) => {
    await paintListPage('light');
    const dropped = mountDrop({ kind: 'item', id: 'dragged', group });
    const [sx, sy] = centre('source');
    await commands.testMouse('down', sx, sy);
    await commands.testMouse('move', sx + 10, sy + 10, 4);
    const [hx, hy] = centre('header');
    await commands.testMouse('move', hx, hy, 8);
    if (accepted) await waitFor(() => expect(ringOf()).toMatch(/0px 0px 0px 1\.5px inset$/));
    else {
      await twoFrames();
      expect(ringOf()).toBe('none');
    }
    const [ax, ay] = centre('away');
    await commands.testMouse('move', ax, ay, 4);
    await waitFor(() => expect(ringOf()).toBe('none'));
    await commands.testMouse('move', hx, hy, 4);
    await commands.testMouse('up');
    if (accepted) await waitFor(() => expect(dropped).toEqual(['dragged']));
    else {
      // The drag ended on the header: a refused drop has had its chance by now.
      await twoFrames();
      expect(dropped).toEqual([]);
    }
  });
});

/** The Inbox's list over the real stores, its options those of the Inbox. */
async function mountInboxList() {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany([
    makeItem('a', { title: 'Call the plumber', order: 'a' }),
    makeItem('b', { title: 'Buy seeds', order: 'b' }),
  ]);
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  const { caps, initial } = viewOptions('inbox');
  const Host = defineComponent({
    setup: () => () =>
      h(
        ItemList,
        {
          items: items.inbox,
          viewId: 'inbox',
          title: 'Inbox',
          caps,
          initialView: initial,
          addContext: {},
          reorder: (id: string, before: string | null, after: string | null) =>
            items.reorder(id, before, after),
        },
        {
          row: ({ item }: { item: Item }) =>
            h('div', { role: 'listitem', 'aria-label': item.title }, item.title),
        },
      ),
  });
  const view = render(Host, { global: { plugins: [pinia, router] } });
  await screen.findByRole('listitem', { name: 'Buy seeds' });
  return { engine, router, view, state: useListView('inbox', initial).state };
}

describe('ItemList', () => {
  it('an item the composer files outside the list gets the "saved elsewhere" toast, whose action opens it', async () => {
    setLocale('en');
    const { engine, router } = await mountInboxList();
    expect(openRegisteredComposer()).toBe(true);
    await userEvent.type(await screen.findByRole('textbox'), 'Call mum tomorrow{Enter}');
    await waitFor(() => expect(toasts.toasts.at(-1)?.message).toBe(t('composer.savedElsewhere')), {
      timeout: 3_000,
    });
    const made = (await engine.ctx.items.all()).find((item) => item.title === 'Call mum');
    expect(made?.scheduledFor).toBeTruthy();
    const toast = toasts.toasts.at(-1)!;
    expect(toast.action?.label).toBe(t('composer.show'));
    toasts.choose(toast.id);
    await waitFor(() => expect(router.currentRoute.value.path).toContain(made!.id));
  });

  it('the no-match reset clears the filters and keeps the sort', async () => {
    const { state } = await mountInboxList();
    Object.assign(state, { sort: 'title', filterType: 'idea', filterPriority: 'high' });
    const reset = await screen.findByRole('button', { name: t('listView.reset') });
    expect(screen.getByText(t('listView.noMatches'))).toBeTruthy();
    expect(screen.queryAllByRole('listitem', { name: /./ })).toHaveLength(0);
    await userEvent.click(reset);
    await screen.findByRole('listitem', { name: 'Buy seeds' });
    expect(state).toMatchObject({ sort: 'title', filterType: null, filterPriority: null });
    // Sorted by title: the reset kept the sort.
    expect(
      screen.getAllByRole('listitem', { name: /./ }).map((row) => row.getAttribute('aria-label')),
    ).toEqual(['Buy seeds', 'Call the plumber']);
  });

  it('its composer handle answers false on the board, opens in the list, and is released on unmount', async () => {
    const { state, view } = await mountInboxList();
    state.layout = 'board';
    await waitFor(() => expect(screen.queryByRole('list', { name: 'Inbox' })).toBeNull());
    expect(openRegisteredComposer()).toBe(false);
    state.layout = 'list';
    await screen.findByRole('list', { name: 'Inbox' });
    expect(openRegisteredComposer()).toBe(true);
    await screen.findByRole('textbox');
    view.unmount();
    expect(openRegisteredComposer()).toBe(false);
  });
});

describe('ItemList dragging a row with the mouse', () => {
  afterEach(() => commands.testMouse('up'));

  it('shows a compact card with the row title beside the pointer, not a copy of the whole row', async () => {
    const engine = setEngine(engines());
    await engine.ctx.items.putMany([
      makeItem('a', { title: 'Prune the roses', order: 'a' }),
      makeItem('b', { title: 'Rake the leaves', order: 'b' }),
    ]);
    renderInbox(
      ({ item }) => h('div', { class: 'row', role: 'listitem', 'aria-label': item.title }, item.title),
      'width: 800px',
    );
    await loadStores();
    const row = await screen.findByRole('listitem', { name: 'Prune the roses' });
    const images: { width: number; text: string }[] = [];
    const setDragImage = DataTransfer.prototype.setDragImage;
    DataTransfer.prototype.setDragImage = function (image: Element, x: number, y: number) {
      images.push({ width: image.getBoundingClientRect().width, text: image.textContent ?? '' });
      setDragImage.call(this, image, x, y);
    };
    try {
      const box = row.getBoundingClientRect();
      expect(box.width).toBeGreaterThan(600);
      await commands.testMouse('down', box.left + 100, box.top + box.height / 2);
      await commands.testMouse('move', box.left + 110, box.top + box.height / 2 + 6, 4);
      await commands.testMouse('move', box.left + 120, box.bottom + 12, 4);
      await waitFor(() => expect(images).toHaveLength(1));
      expect(images[0]!.text).toBe('Prune the roses');
      expect(images[0]!.width).toBeLessThanOrEqual(240);
    } finally {
      DataTransfer.prototype.setDragImage = setDragImage;
    }
  });
});
