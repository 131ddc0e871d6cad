import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { defineComponent, h, nextTick, ref } from 'vue';
import { setEngine, useItemsStore, type Item } from '@core';
import { createMemoryStorage, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useOverlays, useToast } from '@shell';
import { paintPage, resetPage, screenshot, THEMES } from '../../testing/browserPage';
import BrainDump from './BrainDump.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toastQueue = useToast();

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
});
afterEach(() => {
  cleanup();
  resetPage();
  vi.unstubAllGlobals();
  for (const toast of [...toastQueue.toasts]) toastQueue.dismiss(toast.id);
});

async function mountDump(seedLines: string[] = []) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await useItemsStore().reload();
  if (seedLines.length > 0) useOverlays().brainDumpSeed = { lines: seedLines };
  const open = ref(true);
  const onClose = vi.fn(() => (open.value = false));
  render(defineComponent({ setup: () => () => h(BrainDump, { open: open.value, onClose }) }), {
    global: { plugins: [pinia] },
  });
  const list = await screen.findByRole('list', { name: t('brainDump.title') });
  const inputs = () => within(list).getAllByTestId('dump-line') as HTMLInputElement[];
  await waitFor(() => expect(document.activeElement).toBe(inputs().at(-1)), { timeout: 10_000 });
  const items = async () => ((await engine.ctx.items.all()) as Item[]).filter((item) => !item.deletedAt);
  return { engine, open, onClose, list, inputs, items };
}

/** Waits for the dialog's opening animations, so its boxes are where they rest. */
async function settled(element: Element): Promise<void> {
  await Promise.all(element.getAnimations({ subtree: true }).map((animation) => animation.finished));
}

const caretOf = (input: HTMLInputElement) => [input.selectionStart, input.selectionEnd];

describe('BrainDump keys', () => {
  it.each<[string, string[], number, [number, number], string, string[], number, number]>([
    // name, seed lines, line index, selection, keys, lines after, focused index, caret after
    [
      'Backspace at the start of the first line does nothing',
      ['one', 'two'],
      0,
      [0, 0],
      '{Backspace}',
      ['one', 'two', ''],
      0,
      0,
    ],
    [
      'Backspace at the start of a later line joins it up',
      ['one', 'two'],
      1,
      [0, 0],
      '{Backspace}',
      ['onetwo', ''],
      0,
      3,
    ],
    ['Delete at the end of the last line does nothing', ['one'], 1, [0, 0], '{Delete}', ['one', ''], 1, 0],
    [
      'Delete at the end of a line joins the next',
      ['one', 'two'],
      0,
      [3, 3],
      '{Delete}',
      ['onetwo', ''],
      0,
      3,
    ],
    ['Enter drops a selected range and splits', ['abcdef'], 0, [2, 4], '{Enter}', ['ab', 'ef', ''], 1, 0],
    [
      'Up clamps the caret to the shorter line above',
      ['ab', 'long line'],
      1,
      [7, 7],
      '{ArrowUp}',
      ['ab', 'long line', ''],
      0,
      2,
    ],
    ['Up on the first line stays', ['ab'], 0, [1, 1], '{ArrowUp}', ['ab', ''], 0, 1],
    ['Down on the last line stays', ['ab'], 1, [0, 0], '{ArrowDown}', ['ab', ''], 1, 0],
  ])('%s', async (_name, seed, index, [start, end], keys, after, focused, caret) => {
    await paintPage('light');
    const { inputs } = await mountDump(seed);
    const input = inputs()[index]!;
    input.focus();
    input.setSelectionRange(start, end);
    await userEvent.keyboard(keys);
    await waitFor(() => expect(inputs().map((field) => field.value)).toEqual(after));
    await waitFor(() => expect(document.activeElement).toBe(inputs()[focused]));
    expect(caretOf(inputs()[focused]!)).toEqual([caret, caret]);
  });

  it('adds every line with Ctrl+Enter, in order, as one undoable step', async () => {
    await paintPage('light');
    const { inputs, items, onClose } = await mountDump([
      'Buy milk',
      'Call Ann tomorrow #family',
      'Fix the bike',
    ]);
    inputs()[0]!.focus();
    await userEvent.keyboard('{Control>}{Enter}{/Control}');
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    const made = (await items()).sort((a, b) => String(a.createdAt).localeCompare(String(b.createdAt)));
    expect(made.map((item) => item.title)).toEqual(['Buy milk', 'Call Ann', 'Fix the bike']);
    expect(made[1]?.tags).toEqual(['family']);
    const toast = toastQueue.toasts.at(-1);
    expect(toast?.message).toBe(t('brainDump.added', { count: 3, place: t('quickAdd.inbox') }));
    toast?.action?.run();
    await waitFor(async () => expect(await items()).toEqual([]));
  });
});

describe('BrainDump menus', () => {
  it('gives the focus back to the line at its end after its menu closes', async () => {
    await paintPage('light');
    const { inputs } = await mountDump(['Plan the trip']);
    const input = inputs()[0]!;
    input.focus();
    input.setSelectionRange(0, 0);
    const row = input.closest('[role="listitem"]') as HTMLElement;
    await userEvent.click(within(row).getByRole('button', { name: t('brainDump.lineMenu') }));
    await screen.findByRole('menu');
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(document.activeElement).toBe(input));
    expect(caretOf(input)).toEqual([13, 13]);
  });

  it.each<[string, () => Promise<void>, string]>([
    ['closed with Escape', () => userEvent.keyboard('{Escape}'), 'Tomorrow'],
    [
      'after a day is picked',
      async () => userEvent.click(await screen.findByRole('button', { name: t('datePick.today') })),
      'Today',
    ],
  ])(
    'gives the focus back to the line at its end after its date picker is %s',
    async (_name, close, chip) => {
      await paintPage('light');
      const { inputs } = await mountDump(['Call Ann tomorrow']);
      const input = inputs()[0]!;
      input.focus();
      input.setSelectionRange(0, 0);
      const row = input.closest('[role="listitem"]') as HTMLElement;
      // The line's chip comes with its reading, after the line is drawn.
      await userEvent.click(await within(row).findByRole('button', { name: 'Tomorrow' }));
      await screen.findByRole('dialog', { name: t('itemDetail.when') });
      await close();
      await waitFor(() => expect(screen.queryByRole('dialog', { name: t('itemDetail.when') })).toBeNull());
      await waitFor(() => expect(document.activeElement).toBe(input));
      expect(caretOf(input)).toEqual([17, 17]);
      expect(await within(row).findByRole('button', { name: chip })).toBeTruthy();
    },
  );

  it('sets a line’s priority from its right-click menu', async () => {
    await paintPage('light');
    const { inputs } = await mountDump(['Pay rent']);
    const row = inputs()[0]!.closest('[role="listitem"]') as HTMLElement;
    row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 200, clientY: 120 }));
    const menu = await screen.findByRole('menu');
    await userEvent.hover(within(menu).getByRole('menuitem', { name: t('quickAdd.priority') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('priority.urgent') }));
    await waitFor(() => expect(within(row).getByTitle(t('priority.urgent'))).toBeTruthy());
  });

  it('opens no menu for a right click beside the rows', async () => {
    await paintPage('light');
    const { list } = await mountDump(['Pay rent']);
    const beside = new MouseEvent('contextmenu', {
      bubbles: true,
      cancelable: true,
      clientX: 200,
      clientY: 300,
    });
    list.dispatchEvent(beside);
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    expect(screen.queryByRole('menu')).toBeNull();
    const row = screen.getAllByRole('listitem')[0]!;
    row.dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 200, clientY: 120 }),
    );
    expect(await screen.findByRole('menu')).toBeTruthy();
  });

  it('leaves a right click on a selection to the browser', async () => {
    await paintPage('light');
    const { inputs } = await mountDump(['Pay rent']);
    const input = inputs()[0]!;
    input.focus();
    input.setSelectionRange(0, 3);
    input.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

/** The row of the line at a position (1-based) in the whole dump, when it is rendered. */
const rowAt = (position: number) =>
  document.querySelector<HTMLElement>(`[role="listitem"][aria-posinset="${position}"]`);
const inputAt = (position: number) =>
  rowAt(position)?.querySelector<HTMLInputElement>('[data-testid="dump-line"]');
const positionOf = (element: Element | null) =>
  Number(element?.closest('[role="listitem"]')?.getAttribute('aria-posinset') ?? 0);
const longDump = (length: number) => Array.from({ length }, (_, i) => `Thought ${i + 1}`);

function scrollerOf(list: HTMLElement): HTMLElement {
  for (let node = list.parentElement; node; node = node.parentElement) {
    if (['auto', 'scroll'].includes(getComputedStyle(node).overflowY)) return node;
  }
  throw new Error('the list has no scroll container');
}

function inView(element: Element, scroller: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  const view = scroller.getBoundingClientRect();
  return box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5;
}

describe('BrainDump rows after an edit elsewhere in a long dump', () => {
  const openRowMenu = async (row: HTMLElement) => {
    row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 200, clientY: 120 }));
    return screen.findByRole('menu');
  };

  it('shows a place chosen for a line far down the list on that line only', async () => {
    await paintPage('light');
    await mountDump(longDump(60));
    const far = inputAt(46)!;
    expect(far.value).toBe('Thought 46');
    far.focus();
    const menu = await openRowMenu(rowAt(46)!);
    await userEvent.hover(within(menu).getByRole('menuitem', { name: t('brainDump.place') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('planning.standalone') }));
    await waitFor(() => expect(within(rowAt(46)!).getByText(t('planning.standalone'))).toBeTruthy());
    expect(within(rowAt(45)!).queryByText(t('planning.standalone'))).toBeNull();
  });
});

describe('BrainDump with more lines than fit', () => {
  it('renders the rows around the view, each telling its place, over the full scroll height', async () => {
    await paintPage('light');
    const { list, inputs } = await mountDump(longDump(300));
    const rows = screen.getAllByRole('listitem');
    expect(rows.length).toBeLessThan(100);
    for (const row of rows) expect(row.getAttribute('aria-setsize')).toBe('301');
    const positions = rows.map((row) => positionOf(row));
    expect(positions).toEqual(positions.map((_, i) => positions[0]! + i));
    expect(positions.at(-1)).toBe(301);
    const scroller = scrollerOf(list);
    const rowHeight = rows[0]!.getBoundingClientRect().height;
    expect(scroller.scrollHeight).toBeGreaterThanOrEqual(301 * rowHeight);
    expect(inView(inputs().at(-1)!, scroller)).toBe(true);
  });

  /** The first line whose row is rendered, counted from 1. */
  const firstRendered = () => positionOf(screen.getAllByRole('listitem')[0]!);

  // Every key press is a round trip to the browser (a busy machine takes a tenth of a second and
  // more for one), so the run of presses goes ten lines past the rendered rows and no further.
  it('moves the caret with Up past the rendered rows and Tab onward, each line coming into view', async () => {
    await paintPage('light');
    const { list } = await mountDump(longDump(150));
    const scroller = scrollerOf(list);
    const up = 151 - firstRendered() + 10;
    await userEvent.keyboard('{ArrowUp}'.repeat(up));
    await waitFor(() => expect(positionOf(document.activeElement)).toBe(151 - up));
    expect((document.activeElement as HTMLInputElement).value).toBe(`Thought ${151 - up}`);
    expect(inView(document.activeElement!, scroller)).toBe(true);
    const back = 151 - up - firstRendered() + 10;
    expect(151 - up - back).toBeGreaterThan(1);
    await userEvent.keyboard(`{Shift>}${'{Tab}'.repeat(back)}{/Shift}`);
    await waitFor(() => expect(positionOf(document.activeElement)).toBe(151 - up - back));
    expect(inView(document.activeElement!, scroller)).toBe(true);
    await userEvent.keyboard('{Tab}');
    expect((document.activeElement as HTMLInputElement).value).toBe(`Thought ${152 - up - back}`);
  });

  it('has the line above rendered for each step up, however fast the focus moves', async () => {
    await paintPage('light');
    await mountDump(longDump(150));
    const steps = 151 - firstRendered() + 10;
    // Each step waits for the render but never for a frame, as keys that come faster than the
    // screen is drawn: the list's scroll events have not come yet.
    for (let position = 151; position > 151 - steps; position--) {
      const above = inputAt(position - 1);
      expect(above?.value).toBe(`Thought ${position - 1}`);
      above!.focus();
      await nextTick();
    }
    expect(positionOf(document.activeElement)).toBe(151 - steps);
  });

  it('keeps the line being typed in when the list scrolls far from it', async () => {
    await paintPage('light');
    const { list, inputs } = await mountDump(longDump(200));
    const last = inputs().at(-1)!;
    const scroller = scrollerOf(list);
    scroller.scrollTop = 0;
    await waitFor(() => expect(inputAt(1)?.value).toBe('Thought 1'));
    expect(last.isConnected).toBe(true);
    expect(document.activeElement).toBe(last);
    await userEvent.keyboard('still here');
    expect(last.value).toBe('still here');
    expect(positionOf(last)).toBe(201);
  });

  it('puts the caret after a long paste at the end of its last line, in view', async () => {
    await paintPage('light');
    const { list, inputs } = await mountDump();
    const blank = inputs()[0]!;
    blank.value = 'before after';
    blank.dispatchEvent(new InputEvent('input', { bubbles: true }));
    blank.setSelectionRange(7, 7);
    const data = new DataTransfer();
    data.setData('text/plain', longDump(250).join('\n'));
    blank.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
    );
    await waitFor(() => expect(positionOf(document.activeElement)).toBe(250));
    const focused = document.activeElement as HTMLInputElement;
    expect(focused.value).toBe('Thought 250after');
    expect(caretOf(focused)).toEqual([11, 11]);
    expect(rowAt(250)?.getAttribute('aria-setsize')).toBe('250');
    expect(inView(focused, scrollerOf(list))).toBe(true);
    scrollerOf(list).scrollTop = 0;
    await waitFor(() => expect(inputAt(1)?.value).toBe('before Thought 1'));
  });
});

describe.each(THEMES)('BrainDump in the %s theme', (theme) => {
  it.each([
    [1280, 800],
    [390, 844],
  ])(
    'at %ix%i, scrolled into the middle of a long dump, rows cover the view without a hole',
    async (width, height) => {
      await paintPage(theme, width, height);
      const lines = Array.from({ length: 240 }, (_, i) =>
        i % 3 === 0 ? `Позвонить ${i + 1} завтра в 9 #семья` : `Thought ${i + 1}`,
      );
      const { list } = await mountDump(lines);
      const scroller = scrollerOf(list);
      await settled(screen.getByRole('dialog', { name: t('brainDump.title') }));
      scroller.scrollTop = scroller.scrollHeight / 2;
      await waitFor(() => {
        const view = scroller.getBoundingClientRect();
        const shown = screen
          .getAllByRole('listitem')
          .map((row) => row.getBoundingClientRect())
          .filter((box) => box.bottom > view.top && box.top < view.bottom);
        expect(shown.length).toBeGreaterThan(3);
        expect(shown[0]!.top).toBeLessThanOrEqual(view.top);
        expect(shown.at(-1)!.bottom).toBeGreaterThanOrEqual(view.bottom);
        for (let i = 1; i < shown.length; i++) expect(shown[i]!.top - shown[i - 1]!.bottom).toBeLessThan(3);
      });
      await screenshot(`brain-dump-long-${width}-${theme}`);
    },
  );

  it.each([
    [1280, 800],
    [390, 844],
  ])(
    'at %ix%i stays inside the window; on the phone the add button has a line of its own',
    async (width, height) => {
      await paintPage(theme, width, height);
      await mountDump([
        'Позвонить маме завтра в 9 #семья',
        'Idea: a reading nook',
        'Купить хлеб когда-нибудь',
      ]);
      const dialog = screen.getByRole('dialog', { name: t('brainDump.title') });
      await settled(dialog);
      await screenshot(`brain-dump-${width}-${theme}`);
      const box = dialog.getBoundingClientRect();
      expect(box.left).toBeGreaterThanOrEqual(0);
      expect(box.right).toBeLessThanOrEqual(width + 0.5);
      expect(box.bottom).toBeLessThanOrEqual(height + 0.5);
      const add = screen.getByTestId('dump-add').getBoundingClientRect();
      const place = screen.getByTestId('dump-place').getBoundingClientRect();
      const when = screen.getByTestId('dump-when').getBoundingClientRect();
      if (width < 768) {
        expect(add.height).toBeGreaterThanOrEqual(44);
        expect(add.top).toBeGreaterThanOrEqual(place.bottom);
        expect(Math.round(place.top)).toBe(Math.round(when.top));
        expect(place.height).toBeGreaterThanOrEqual(40);
      } else {
        expect(Math.round(add.top + add.height / 2)).toBe(Math.round(place.top + place.height / 2));
      }
      for (const row of screen.getAllByRole('listitem')) {
        expect(row.getBoundingClientRect().right).toBeLessThanOrEqual(box.right + 0.5);
      }
    },
  );
});
