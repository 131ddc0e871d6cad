// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import {
  createGlobalKeyHandler,
  layerAbovePaletteIn,
  layerOpenIn,
  type KeyRow,
  type ShortcutOverlays,
} from './useGlobalShortcuts';

interface World {
  overlays: Partial<Omit<ShortcutOverlays, 'focus' | 'openQuickAdd' | 'openBrainDump'>> & {
    focusOpen?: boolean;
  };
  route?: { name: string; id: string | null };
  composer?: boolean;
  layerAbove?: boolean;
  layerOpen?: boolean;
  focusOn?: 'field' | 'button' | 'row' | 'main' | 'nested' | null;
}

function setup(world: World = { overlays: {} }, rows?: readonly KeyRow[]) {
  document.body.innerHTML = `
    <main tabindex="-1" id="main">
      <input id="field"><button id="button">b</button>
      <div contenteditable="true"><span id="nested" tabindex="0">x</span></div>
      <div class="row" tabindex="0" id="row1"></div><div class="row" tabindex="-1" id="row2"></div>
    </main>`;
  const overlays = reactive({
    quickAddOpen: false,
    commandOpen: false,
    brainDumpOpen: false,
    shortcutsOpen: false,
    ...world.overlays,
    focus: { open: world.overlays.focusOpen ?? false, queue: [] },
    openQuickAdd: vi.fn(),
    openBrainDump: vi.fn(),
  });
  const deps = {
    overlays,
    route: () => world.route ?? { name: 'today', id: null },
    undoLatest: vi.fn(() => Promise.resolve()),
    redoLatest: vi.fn(() => Promise.resolve()),
    openRegisteredComposer: vi.fn(() => world.composer ?? false),
    contextForCurrentRoute: vi.fn(() => ({ today: true })),
    requestHeadingDraft: vi.fn(),
    layerAbovePalette: () => world.layerAbove ?? false,
    layerOpen: () => world.layerOpen ?? false,
    leaveItemPage: vi.fn(),
    document,
  };
  const focusId = world.focusOn === undefined ? null : world.focusOn === 'row' ? 'row1' : world.focusOn;
  if (focusId) document.getElementById(focusId)?.focus();
  const handle = createGlobalKeyHandler(deps, rows);
  const press = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent('keydown', { cancelable: true, bubbles: true, ...init });
    Object.defineProperty(event, 'target', { value: document.activeElement ?? document.body });
    handle(event);
    return event;
  };
  return { overlays, deps, press };
}

const modK = { key: 'л', code: 'KeyK', ctrlKey: true };

describe('the global keys', () => {
  beforeEach(() => {
    document.body.innerHTML = '';
  });

  it.each<[string, World, KeyboardEventInit, Record<string, unknown>, boolean]>([
    ['Ctrl+K on a Russian layout opens the palette', { overlays: {} }, modK, { commandOpen: true }, true],
    [
      'Cmd+K while typing opens it',
      { overlays: {}, focusOn: 'field' },
      { key: 'k', code: 'KeyK', metaKey: true },
      { commandOpen: true },
      true,
    ],
    ['Ctrl+Shift+K toggles it', { overlays: {} }, { ...modK, shiftKey: true }, { commandOpen: true }, true],
    [
      'Ctrl+K while open closes it',
      { overlays: { commandOpen: true }, focusOn: 'field' },
      modK,
      { commandOpen: false },
      true,
    ],
    [
      'Ctrl+K under Quick Add does nothing',
      { overlays: { quickAddOpen: true } },
      modK,
      { commandOpen: false },
      true,
    ],
    [
      'Ctrl+K under focus mode does nothing',
      { overlays: { focusOpen: true } },
      modK,
      { commandOpen: false },
      true,
    ],
    [
      'Ctrl+K under a confirmation or sheet does nothing',
      { overlays: {}, layerAbove: true },
      modK,
      { commandOpen: false },
      true,
    ],
    [
      '"?" opens the help',
      { overlays: {} },
      { key: '?', code: 'Slash', shiftKey: true },
      { shortcutsOpen: true },
      true,
    ],
    [
      '"?" in a field types',
      { overlays: {}, focusOn: 'field' },
      { key: '?' },
      { shortcutsOpen: false },
      false,
    ],
    [
      '"?" in nested editable text types',
      { overlays: {}, focusOn: 'nested' },
      { key: '?' },
      { shortcutsOpen: false },
      false,
    ],
    [
      '"?" on a dialog button opens the help',
      { overlays: {}, focusOn: 'button' },
      { key: '?' },
      { shortcutsOpen: true },
      true,
    ],
    [
      '"?" while the help is open does nothing',
      { overlays: { shortcutsOpen: true } },
      { key: '?' },
      { shortcutsOpen: true },
      false,
    ],
    [
      'Escape closes the help',
      { overlays: { shortcutsOpen: true } },
      { key: 'Escape' },
      { shortcutsOpen: false },
      true,
    ],
    [
      'the palette holds every other key',
      { overlays: { commandOpen: true } },
      { key: '?' },
      { shortcutsOpen: false, commandOpen: true },
      false,
    ],
    [
      'Quick Add holds "?"',
      { overlays: { quickAddOpen: true } },
      { key: '?' },
      { shortcutsOpen: false },
      false,
    ],
    [
      'the brain dump holds "?"',
      { overlays: { brainDumpOpen: true } },
      { key: '?' },
      { shortcutsOpen: false },
      false,
    ],
  ])('%s', (_name, world, init, expected, prevented) => {
    const { overlays, press } = setup(world);
    const event = press(init);
    expect(overlays).toMatchObject(expected);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it('closes focus mode on Escape and holds any other key', () => {
    const { overlays, deps, press } = setup({ overlays: { focusOpen: true } });
    expect(press({ key: 'n', code: 'KeyN' }).defaultPrevented).toBe(false);
    expect(deps.overlays.openQuickAdd).not.toHaveBeenCalled();
    expect(press({ key: 'Escape' }).defaultPrevented).toBe(true);
    expect(overlays.focus.open).toBe(false);
  });

  it.each<[string, World, KeyboardEventInit, 'undo' | 'redo' | null, boolean]>([
    ['Ctrl+Z undoes', { overlays: {} }, { key: 'я', code: 'KeyZ', ctrlKey: true }, 'undo', true],
    [
      'Ctrl+Shift+Z redoes',
      { overlays: {} },
      { key: 'Z', code: 'KeyZ', ctrlKey: true, shiftKey: true },
      'redo',
      true,
    ],
    [
      'Ctrl+Z in a field leaves the field its own undo',
      { overlays: {}, focusOn: 'field' },
      { key: 'z', code: 'KeyZ', ctrlKey: true },
      null,
      false,
    ],
    [
      'Ctrl+Z under Quick Add undoes no data',
      { overlays: { quickAddOpen: true }, focusOn: 'button' },
      { key: 'z', code: 'KeyZ', ctrlKey: true },
      null,
      true,
    ],
    [
      'Ctrl+Z under focus mode still undoes',
      { overlays: { focusOpen: true } },
      { key: 'z', code: 'KeyZ', metaKey: true },
      'undo',
      true,
    ],
  ])('%s', (_name, world, init, called, prevented) => {
    const { deps, press } = setup(world);
    expect(press(init).defaultPrevented).toBe(prevented);
    expect(deps.undoLatest).toHaveBeenCalledTimes(called === 'undo' ? 1 : 0);
    expect(deps.redoLatest).toHaveBeenCalledTimes(called === 'redo' ? 1 : 0);
  });

  it('Ctrl+Z with nothing to undo still prevents the default', () => {
    const { deps, press } = setup({ overlays: {} });
    expect(press({ key: 'z', code: 'KeyZ', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(deps.undoLatest).toHaveBeenCalledTimes(1);
  });

  it.each<[string, World['focusOn'], 'ArrowDown' | 'ArrowUp', string | null]>([
    ['ArrowDown from nothing focuses the first row', null, 'ArrowDown', 'row1'],
    ['ArrowUp from the list focuses the last row', 'main', 'ArrowUp', 'row2'],
    ['an arrow on a row is left to the row', 'row', 'ArrowUp', null],
  ])('%s', (_name, focusOn, key, focused) => {
    const { press } = setup({ overlays: {}, focusOn });
    const before = document.activeElement;
    Element.prototype.scrollIntoView = vi.fn();
    const event = press({ key });
    expect(event.defaultPrevented).toBe(focused !== null);
    expect(document.activeElement?.id).toBe(focused ?? before?.id);
  });

  it('leaves the arrows their scrolling on a page without rows', () => {
    const { press } = setup({ overlays: {} });
    document.querySelectorAll('.row').forEach((row) => row.remove());
    expect(press({ key: 'ArrowDown' }).defaultPrevented).toBe(false);
  });

  it.each<[string, World['route'], boolean]>([
    ['H on a project requests a heading draft', { name: 'project', id: 'p1' }, true],
    ['H elsewhere does nothing', { name: 'today', id: null }, false],
  ])('%s', (_name, route, requested) => {
    const { deps, press } = setup({ overlays: {}, route });
    const event = press({ key: 'р', code: 'KeyH' });
    expect(event.defaultPrevented).toBe(requested);
    expect(deps.requestHeadingDraft).toHaveBeenCalledTimes(requested ? 1 : 0);
    if (requested) expect(deps.requestHeadingDraft).toHaveBeenCalledWith('p1');
  });

  it.each<[string, World, KeyboardEventInit, 'composer' | 'quickAdd' | 'brainDump' | null]>([
    [
      'N opens the registered composer',
      { overlays: {}, composer: true },
      { key: 'т', code: 'KeyN' },
      'composer',
    ],
    ['N without a composer opens Quick Add', { overlays: {} }, { key: 'n', code: 'KeyN' }, 'quickAdd'],
    [
      'Ctrl+Enter opens Quick Add even with a composer',
      { overlays: {}, composer: true },
      { key: 'Enter', ctrlKey: true },
      'quickAdd',
    ],
    [
      'Shift+N opens the brain dump',
      { overlays: {} },
      { key: 'N', code: 'KeyN', shiftKey: true },
      'brainDump',
    ],
    [
      'Ctrl+Shift+N opens a new item',
      { overlays: {} },
      { key: 'N', code: 'KeyN', shiftKey: true, ctrlKey: true },
      'quickAdd',
    ],
    ['N in a field types', { overlays: {}, focusOn: 'field' }, { key: 'n', code: 'KeyN' }, null],
  ])('%s', (_name, world, init, opened) => {
    const { deps, press } = setup(world);
    expect(press(init).defaultPrevented).toBe(opened !== null);
    expect(deps.overlays.openQuickAdd).toHaveBeenCalledTimes(opened === 'quickAdd' ? 1 : 0);
    if (opened === 'quickAdd') expect(deps.overlays.openQuickAdd).toHaveBeenCalledWith({ today: true });
    expect(deps.overlays.openBrainDump).toHaveBeenCalledTimes(opened === 'brainDump' ? 1 : 0);
    if (opened === 'composer') expect(deps.openRegisteredComposer).toHaveBeenCalledTimes(1);
  });

  const onItem = { name: 'item', id: 'i1' };
  it.each<[string, World, boolean]>([
    ['on the item page', { overlays: {}, route: onItem }, true],
    ['on the item page with a button focused', { overlays: {}, route: onItem, focusOn: 'button' }, true],
    ["in the item page's title field", { overlays: {}, route: onItem, focusOn: 'field' }, false],
    ['in its text', { overlays: {}, route: onItem, focusOn: 'nested' }, false],
    ['while a menu or dialog over it is open', { overlays: {}, route: onItem, layerOpen: true }, false],
    ['while Quick Add is open over it', { overlays: { quickAddOpen: true }, route: onItem }, false],
    ['while the palette is open over it', { overlays: { commandOpen: true }, route: onItem }, false],
    ['on a list', { overlays: {}, route: { name: 'inbox', id: null } }, false],
  ])('Escape %s closes the item page: %s', (_case, world, closes) => {
    const { deps, press } = setup(world);
    expect(press({ key: 'Escape' }).defaultPrevented).toBe(closes);
    expect(deps.leaveItemPage).toHaveBeenCalledTimes(closes ? 1 : 0);
  });

  it('leaves an Escape that a menu has already taken', () => {
    const { deps } = setup({ overlays: {}, route: onItem });
    const handle = createGlobalKeyHandler(deps);
    const event = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    event.preventDefault();
    handle(event);
    expect(deps.leaveItemPage).not.toHaveBeenCalled();
  });

  it('binds what a row of the table says: its keys, where it applies, and a run that declines', () => {
    const ran: string[] = [];
    const rows: KeyRow[] = [
      { id: 'declines', keys: ['mod', 'J'], run: () => (ran.push('declines'), false) },
      {
        id: 'projects-only',
        keys: ['mod', 'J'],
        when: (route) => route.name === 'project',
        run: () => void ran.push('projects-only'),
      },
      { id: 'any', keys: ['mod', 'J'], run: () => void ran.push('any') },
      { id: 'listed', keys: ['mod', 'L'] },
    ];
    const { press } = setup({ overlays: {} }, rows);
    expect(press({ key: 'о', code: 'KeyJ', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(ran).toEqual(['declines', 'any']);
    expect(press({ key: 'j', code: 'KeyJ', ctrlKey: true, shiftKey: true }).defaultPrevented).toBe(false);
    expect(press({ key: 'l', code: 'KeyL', ctrlKey: true }).defaultPrevented).toBe(false);
    expect(ran).toEqual(['declines', 'any']);
  });

  it.each([
    ['<div role="menu"></div>', true],
    ['<div role="dialog"></div>', true],
    ['<div role="listbox"></div>', true],
    ['<main></main>', false],
  ])('counts %s as a layer that takes its own Escape: %s', (html, expected) => {
    document.body.innerHTML = html;
    expect(layerOpenIn(document)).toBe(expected);
  });

  it.each([
    ['<div role="alertdialog"></div>', true],
    ['<div class="action-sheet"></div>', true],
    ['<div role="dialog"></div>', false],
  ])('counts %s as a layer above the palette: %s', (html, expected) => {
    document.body.innerHTML = html;
    expect(layerAbovePaletteIn(document)).toBe(expected);
  });
});
