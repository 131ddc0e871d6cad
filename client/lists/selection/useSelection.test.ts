// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick } from 'vue';
import { cleanup, render } from '@testing-library/vue';
import { useItemsStore, type Item } from '@core';
import { makeItem, makeProject, useStoreEngines, type TestEngine } from '@core/testing';
import { useTriageMode } from '@editing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { useOwnListOps } from './useOwnListOps';
import { useSelection, type Selection } from './useSelection';

const { t, setLocale } = useI18n();
const newEngine = useStoreEngines();
const toasts = useToast();

beforeAll(() => setLocale('en'));
beforeEach(() => {
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1280 });
});
afterEach(() => {
  cleanup();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  useTriageMode().active.value = false;
  vi.restoreAllMocks();
});

const IDS = ['a', 'b', 'c', 'd'];
const WAIT = { timeout: 20_000 };

async function setUp(rows: Item[] = IDS.map((id, n) => makeItem(id, { order: `M${n}` }))) {
  const engine: TestEngine = newEngine();
  await engine.ctx.items.putMany(rows);
  const store = useItemsStore();
  await store.reload();
  const ops = useOwnListOps();
  let selection!: Selection;
  const Host = defineComponent({
    setup() {
      selection = useSelection({ order: () => IDS, ops: () => ops, today: () => '2026-05-04' });
      return () =>
        h('main', { 'data-scroll-root': '' }, [
          h('div', { class: 'list', 'data-testid': 'space' }, [
            ...IDS.map((id) =>
              h('div', { 'data-select-id': id }, [h('div', { class: 'row', tabindex: 0 }, id)]),
            ),
            h('input', { 'aria-label': 'field' }),
            h('div', { role: 'alertdialog' }, [h('button', 'confirm')]),
            h('div', { 'aria-modal': 'true' }, [h('span', { tabindex: 0 }, 'modal')]),
            h('div', { role: 'dialog' }, [h('span', { tabindex: 0 }, 'dialog')]),
            h('div', { role: 'menu' }, [h('span', { tabindex: 0 }, 'menu')]),
            h('div', { role: 'listbox' }, [h('span', { tabindex: 0 }, 'listbox')]),
          ]),
        ]);
    },
  });
  const view = render(Host);
  return { engine, store, ops, selection: () => selection, view };
}

const read = (engine: TestEngine, id: string) => engine.ctx.items.get(id);
const rowOf = (id: string) => document.querySelector<HTMLElement>(`[data-select-id="${id}"] .row`)!;
const picked = (selection: Selection) => [...selection.selected.value].sort();
const lastToast = () => toasts.toasts.at(-1);

function key(target: EventTarget, init: KeyboardEventInit) {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

async function pickRows(selection: Selection, ...ids: string[]) {
  for (const id of ids) selection.pick(new MouseEvent('click', { ctrlKey: true }), id);
  await nextTick();
}

describe('bulk complete and remove', () => {
  it('completes all in one step, and Undo at once reverts all of them', async () => {
    const { engine, selection } = await setUp();
    await pickRows(selection(), 'a', 'c');
    await selection().complete();
    expect((await read(engine, 'a'))?.completedAt).toBeTruthy();
    expect((await read(engine, 'c'))?.completedAt).toBeTruthy();
    expect(selection().active.value).toBe(false);
    expect(lastToast()?.message).toBe(t('triage.completedToast', { count: 2 }));
    lastToast()!.action!.run();
    await vi.waitFor(async () => expect((await read(engine, 'a'))?.completedAt).toBeUndefined(), WAIT);
    expect((await read(engine, 'c'))?.completedAt).toBeUndefined();
  });

  it('does nothing on a late Undo after another action', async () => {
    const { engine, ops, store, selection } = await setUp();
    await pickRows(selection(), 'a', 'b');
    await selection().remove();
    expect(lastToast()?.message).toBe(t('triage.deletedToast', { count: 2 }));
    const undo = lastToast()!.action!;
    await store.update('c', { title: 'renamed' });
    const undoing = vi.spyOn(ops, 'undo');
    undo.run();
    expect(undoing).not.toHaveBeenCalled();
    expect((await read(engine, 'a'))?.deletedAt).toBeTruthy();
    expect((await read(engine, 'c'))?.title).toBe('renamed');
  });

  it('keeps the selection and offers an undo of the written part when one write fails', async () => {
    const { engine, ops, selection } = await setUp();
    const complete = ops.complete;
    vi.spyOn(ops, 'complete').mockImplementation((id, order, options) =>
      id === 'b' ? Promise.reject(new Error('gone')) : complete(id, order, options),
    );
    await pickRows(selection(), 'a', 'b', 'c');
    await selection().complete();
    expect(selection().active.value).toBe(true);
    expect(picked(selection())).toEqual(['a', 'b', 'c']);
    expect(lastToast()?.message).toBe(t('planning.moveFailed'));
    expect(lastToast()?.action?.label).toBe(t('command.undo'));
    expect((await read(engine, 'a'))?.completedAt).toBeTruthy();
    lastToast()!.action!.run();
    await vi.waitFor(async () => expect((await read(engine, 'a'))?.completedAt).toBeUndefined(), WAIT);
    expect((await read(engine, 'c'))?.completedAt).toBeUndefined();
  });
});

describe('bulk move', () => {
  it('moves into the Inbox clearing the placement, and its undo brings back every field', async () => {
    const rows = [
      makeItem('a', {
        projectId: 'p1',
        headingId: 'h1',
        order: 'M1',
        scheduledFor: '2026-05-09',
        evening: true,
      }),
      makeItem('b', { areaId: 'ar', parentId: 'a', order: 'M2', someday: true }),
      // A derived Inbox member: no flag of its own.
      makeItem('c', { order: 'M3' }),
      makeItem('d', { order: 'M4', inbox: true }),
    ];
    const { engine, store, selection } = await setUp(rows);
    await engine.ctx.projects.put(makeProject('p1'));
    await engine.ctx.projects.put(makeProject('p2'));
    const before = await Promise.all(['a', 'b', 'c'].map((id) => read(engine, id)));
    await pickRows(selection(), 'a', 'b');
    await selection().move({ inbox: true, projectId: null, areaId: null });
    const moved = await read(engine, 'a');
    expect(moved).toMatchObject({ inbox: true, projectId: null, parentId: null, scheduledFor: null });
    expect(moved?.evening).toBeFalsy();
    expect((await read(engine, 'b'))?.someday).toBeFalsy();
    const undo = lastToast()!.action!;
    expect(lastToast()?.message).toBe(t('triage.movedToast', { count: 2 }));

    // A later move of the derived Inbox row out of it, then the first move's undo.
    await pickRows(selection(), 'c');
    await selection().move({ projectId: 'p2', areaId: null });
    await store.update('d', { title: 'other' });
    lastToast()!.action!.run();
    await vi.waitFor(async () => expect((await read(engine, 'c'))?.projectId).toBeNull(), WAIT);
    undo.run();
    const fields = ['projectId', 'headingId', 'parentId', 'areaId', 'scheduledFor', 'order'];
    // The undo's rows may land one after another: wait for all of them.
    await vi.waitFor(async () => {
      for (const [index, id] of ['a', 'b', 'c'].entries()) {
        const after = await read(engine, id);
        for (const field of fields)
          expect(after?.[field] ?? null, `${id}.${field}`).toEqual(before[index]?.[field] ?? null);
        for (const flag of ['someday', 'evening'])
          expect(Boolean(after?.[flag]), `${id}.${flag}`).toBe(Boolean(before[index]?.[flag]));
      }
    }, WAIT);
    expect((await read(engine, 'a'))?.inbox).toBe(false);
    expect((await read(engine, 'c'))?.inbox).toBe(true);
  });
});

describe('window keys', () => {
  it('lets T through to the focused row while nothing is selected', async () => {
    const { selection } = await setUp();
    selection().enter();
    const event = key(rowOf('a'), { key: 't', code: 'KeyT' });
    expect(event.defaultPrevented).toBe(false);
    expect(selection().active.value).toBe(true);
  });

  it.each([
    ['T', { key: 't', code: 'KeyT' }, (item?: Item) => item?.scheduledFor === '2026-05-04'],
    ['E', { key: 'e', code: 'KeyE' }, (item?: Item) => item?.evening === true],
    ['S', { key: 's', code: 'KeyS' }, (item?: Item) => item?.someday === true],
    ['Delete', { key: 'Delete', code: 'Delete' }, (item?: Item) => Boolean(item?.deletedAt)],
    ['Backspace', { key: 'Backspace', code: 'Backspace' }, (item?: Item) => Boolean(item?.deletedAt)],
  ])('%s acts on both selected rows and ends the selection', async (_name, init, done) => {
    const { engine, selection } = await setUp();
    await pickRows(selection(), 'a', 'b');
    const event = key(rowOf('a'), init);
    expect(event.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(selection().active.value).toBe(false), WAIT);
    expect(done(await read(engine, 'a'))).toBe(true);
    expect(done(await read(engine, 'b'))).toBe(true);
    expect(done(await read(engine, 'c'))).toBe(false);
  });

  it('opens the day chooser on D, and Escape ends the selection', async () => {
    const { selection } = await setUp();
    await pickRows(selection(), 'a');
    key(rowOf('a'), { key: 'd', code: 'KeyD' });
    expect(selection().whenOpen.value).toBe(true);
    key(rowOf('a'), { key: 'Escape' });
    expect(selection().active.value).toBe(false);
    expect(selection().whenOpen.value).toBe(false);
  });

  it.each([
    ['an input', () => document.querySelector('input')!],
    ['an alert dialog', () => document.querySelector('[role="alertdialog"] button')!],
    ['an aria-modal layer', () => document.querySelector('[aria-modal] span')!],
    ['a dialog', () => document.querySelector('[role="dialog"] span')!],
    ['a menu', () => document.querySelector('[role="menu"] span')!],
    ['a listbox', () => document.querySelector('[role="listbox"] span')!],
  ])('ignores keys inside %s', async (_name, target) => {
    const { engine, selection } = await setUp();
    await pickRows(selection(), 'a', 'b');
    for (const init of [{ key: 'Escape' }, { key: 'Delete' }, { key: 't', code: 'KeyT' }])
      expect(key(target(), init).defaultPrevented).toBe(false);
    expect(selection().active.value).toBe(true);
    expect((await read(engine, 'a'))?.deletedAt).toBeUndefined();
  });

  it('selects every row with Ctrl+A, outside the mode and inside it', async () => {
    const { selection } = await setUp();
    key(rowOf('b'), { key: 'a', code: 'KeyA', ctrlKey: true });
    expect(selection().active.value).toBe(true);
    expect(picked(selection())).toEqual(IDS);
    await pickRows(selection(), 'a', 'b');
    expect(picked(selection())).toEqual(['c', 'd']);
    expect(key(rowOf('c'), { key: 'a', code: 'KeyA', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(picked(selection())).toEqual(IDS);
  });

  it('starts with Shift+↓ on a focused row and stays on the last one', async () => {
    const { selection } = await setUp();
    rowOf('c').focus();
    key(rowOf('c'), { key: 'ArrowDown', shiftKey: true });
    expect(picked(selection())).toEqual(['c', 'd']);
    expect(document.activeElement).toBe(rowOf('d'));
    key(rowOf('d'), { key: 'ArrowDown', shiftKey: true });
    expect(picked(selection())).toEqual(['c', 'd']);
    expect(document.activeElement).toBe(rowOf('d'));
  });

  it('ignores the starting keys on a 700 px window', async () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 700 });
    const { selection } = await setUp();
    key(rowOf('a'), { key: 'a', code: 'KeyA', ctrlKey: true });
    key(rowOf('a'), { key: 'ArrowDown', shiftKey: true });
    expect(selection().active.value).toBe(false);
  });
});

describe('the mode', () => {
  it('ends on a click on empty list space, not on a row', async () => {
    const { selection, view } = await setUp();
    await pickRows(selection(), 'a');
    rowOf('b').click();
    expect(selection().active.value).toBe(true);
    view.getByTestId('space').click();
    expect(selection().active.value).toBe(false);
  });

  it('empties the set when another list turns the flag off, and ends when its screen goes', async () => {
    const { selection, view } = await setUp();
    await pickRows(selection(), 'a', 'b');
    useTriageMode().active.value = false;
    await nextTick();
    expect(selection().count.value).toBe(0);
    await pickRows(selection(), 'c');
    view.unmount();
    expect(useTriageMode().active.value).toBe(false);
  });
});

describe('the rows that show their own picks', () => {
  /** A view per row that keeps what it was last told to show, as a row's elements would. */
  function showViews(selection: Selection) {
    const shown = new Map(IDS.map((id) => [id, false]));
    const tapped = new Map(IDS.map((id) => [id, false]));
    const views = IDS.map((id) => ({
      id,
      mode: (on: boolean) => tapped.set(id, on),
      show: (on: boolean) => shown.set(id, on),
    }));
    for (const view of views) selection.showPicksOn(view, true);
    const shownIds = () => IDS.filter((id) => shown.get(id));
    const tappedIds = () => IDS.filter((id) => tapped.get(id));
    return { views, shownIds, tappedIds };
  }
  const click = (init: MouseEventInit = {}) => new MouseEvent('click', { ctrlKey: true, ...init });

  it('follows picks, ranges, a new pick after the mode went off, and another list ending the mode', async () => {
    const { selection } = await setUp();
    const { shownIds, tappedIds } = showViews(selection());
    expect(tappedIds()).toEqual([]);
    const steps: { act: (s: Selection) => void; shown: string[]; mode: boolean }[] = [
      { act: (s) => s.pick(click(), 'a'), shown: ['a'], mode: true },
      {
        act: (s) => s.pick(click({ ctrlKey: false, shiftKey: true }), 'c'),
        shown: ['a', 'b', 'c'],
        mode: true,
      },
      { act: (s) => s.pick(click({ ctrlKey: false, shiftKey: true }), 'b'), shown: ['a', 'b'], mode: true },
      { act: (s) => s.pick(click(), 'd'), shown: ['a', 'b', 'd'], mode: true },
      // Off and on again in one go: only the new pick shows.
      { act: (s) => (s.exit(), s.pick(click(), 'c')), shown: ['c'], mode: true },
      { act: () => (useTriageMode().active.value = false), shown: [], mode: false },
      { act: (s) => s.enter(), shown: [], mode: true },
    ];
    for (const step of steps) {
      // Shown at once, before anything is drawn.
      step.act(selection());
      expect({ shown: shownIds(), tapped: tappedIds() }).toEqual({
        shown: step.shown,
        tapped: step.mode ? IDS : [],
      });
      await nextTick();
      expect(shownIds()).toEqual(step.shown);
    }
  });

  it('shows the present mode and picks to a row that starts showing them', async () => {
    const { selection } = await setUp();
    selection().pick(click(), 'b');
    const { shownIds, tappedIds } = showViews(selection());
    expect({ shown: shownIds(), tapped: tappedIds() }).toEqual({ shown: ['b'], tapped: IDS });
  });

  it('leaves a row alone once it stops showing its pick there', async () => {
    const { selection } = await setUp();
    const { views, shownIds } = showViews(selection());
    selection().showPicksOn(views[1]!, false);
    selection().selectAll();
    selection().enter();
    await nextTick();
    await nextTick();
    expect(shownIds()).toEqual(['a', 'c', 'd']);
  });
});
