import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { defineComponent, h, ref } from 'vue';
import { localDateKey, setEngine, useItemsStore, type Item } from '@core';
import { useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { type AddContext, useOverlays, useToast } from '@shell';
import { paintPage, resetPage, screenshot, THEMES } from '../testing/browserPage';
import ItemComposer from './ItemComposer.vue';

const { t, locale } = useI18n();
const engines = useTestEngines();
const toastQueue = useToast();

afterEach(() => {
  cleanup();
  resetPage();
  for (const toast of [...toastQueue.toasts]) toastQueue.dismiss(toast.id);
});

async function mountComposer(context: AddContext = {}, onCreated = vi.fn()) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  const items = useItemsStore();
  await items.reload();
  const shown = ref(true);
  const onClose = vi.fn(() => (shown.value = false));
  const onDialog = vi.fn();
  render(
    defineComponent({
      setup: () => () =>
        h('div', { role: 'list', style: 'max-width: 640px; margin: 24px 12px' }, [
          shown.value ? h(ItemComposer, { context, onCreated, onClose, onDialog }) : null,
          h('div', { role: 'listitem' }, [h('button', { type: 'button' }, 'Another row')]),
        ]),
    }),
    { global: { plugins: [pinia] } },
  );
  const input = screen.getByTestId('item-composer-input') as HTMLInputElement;
  await waitFor(() => expect(document.activeElement).toBe(input));
  const titles = async () => (await engine.ctx.items.all()).map((item: Item) => item.title);
  return { engine, items, input, onClose, onDialog, onCreated, shown, titles };
}

describe('ItemComposer', () => {
  it('creates on Enter and stays open, empty and focused, calling onCreated once the row exists', async () => {
    await paintPage('light');
    const { input, onClose, onCreated, items, titles } = await mountComposer({ today: true });
    await userEvent.type(input, 'Water the plants{Enter}');
    await waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
    const id = onCreated.mock.calls[0]![0] as string;
    expect(items.byId.get(id)).toMatchObject({
      title: 'Water the plants',
      scheduledFor: localDateKey(new Date()),
    });
    expect(await titles()).toEqual(['Water the plants']);
    expect(input.value).toBe('');
    expect(document.activeElement).toBe(input);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closes on a blank Enter without creating anything', async () => {
    await paintPage('light');
    const { input, onClose, titles } = await mountComposer();
    await userEvent.type(input, '   {Enter}');
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(await titles()).toEqual([]);
  });

  it('closes an open strip on Escape, then saves and closes on the next', async () => {
    await paintPage('light');
    const { input, onClose, onCreated, titles } = await mountComposer();
    await userEvent.type(input, 'Renew passport');
    await userEvent.click(screen.getByTestId('item-composer-when'));
    expect(screen.getByRole('group', { name: t('composer.when') })).toBeTruthy();
    expect(document.activeElement).toBe(input);
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('group', { name: t('composer.when') })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    await waitFor(async () => expect(await titles()).toEqual(['Renew passport']));
    await waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
  });

  it.each(['{Control>}{Enter}{/Control}', '{Meta>}{Enter}{/Meta}'])(
    'hands the text to the dialog on %s and creates nothing',
    async (keys) => {
      await paintPage('light');
      const { input, onDialog, onClose, titles } = await mountComposer();
      await userEvent.type(input, 'Plan the trip');
      await userEvent.keyboard(keys);
      expect(onDialog.mock.calls).toEqual([['Plan the trip']]);
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(await titles()).toEqual([]);
    },
  );

  it('hands an empty text to the dialog too', async () => {
    await paintPage('light');
    const { input, onDialog } = await mountComposer();
    input.focus();
    await userEvent.keyboard('{Control>}{Enter}{/Control}');
    expect(onDialog.mock.calls).toEqual([['']]);
  });

  it('ignores keys while an input method is composing', async () => {
    await paintPage('light');
    const { input, onClose, titles } = await mountComposer();
    await userEvent.type(input, 'かな');
    for (const init of [{ isComposing: true }, { keyCode: 229 }]) {
      input.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...init }),
      );
      input.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true, ...init }),
      );
    }
    expect(onClose).not.toHaveBeenCalled();
    expect(input.value).toBe('かな');
    expect(await titles()).toEqual([]);
    await userEvent.clear(input);
  });

  it('puts the saved text back before what was typed since when the save fails', async () => {
    await paintPage('light');
    const { input, items } = await mountComposer();
    let reject: (error: Error) => void = () => {};
    vi.spyOn(items, 'create').mockImplementation(() => new Promise((_, fail) => (reject = fail)));
    await userEvent.type(input, 'one{Enter}');
    expect(input.value).toBe('');
    await userEvent.type(input, 'two');
    reject(new Error('disk full'));
    await waitFor(() => expect(input.value).toBe('onetwo'));
    expect(toastQueue.toasts.map((toast) => toast.message)).toContain(t('quickAdd.saveFailed'));
  });

  it('saves the text typed during a running save after it when the row finishes', async () => {
    await paintPage('light');
    const { input, items, onCreated, onClose } = await mountComposer();
    const create = items.create;
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    vi.spyOn(items, 'create').mockImplementation(async (...args) => {
      await gate;
      return create(...args);
    });
    await userEvent.type(input, 'first{Enter}');
    await userEvent.type(input, 'second{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    release();
    await waitFor(() => expect(onCreated).toHaveBeenCalledTimes(2));
    const titles = onCreated.mock.calls.map(([id]) => items.byId.get(id as string)?.title);
    expect(titles).toEqual(['first', 'second']);
  });

  it('sends a paste of two lines to the brain dump with the text around the caret, but not from a subtask row', async () => {
    await paintPage('light');
    const { input, onClose } = await mountComposer({ inbox: false });
    await userEvent.type(input, 'xy');
    input.setSelectionRange(1, 1);
    const paste = (target: HTMLInputElement) => {
      const data = new DataTransfer();
      data.setData('text/plain', 'a\nb');
      const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
      target.dispatchEvent(event);
      return event;
    };
    expect(paste(input).defaultPrevented).toBe(true);
    expect(onClose).toHaveBeenCalledTimes(1);
    const overlays = useOverlays();
    expect(overlays.brainDumpOpen).toBe(true);
    expect(overlays.brainDumpSeed?.lines).toEqual(['xa', 'by']);
    cleanup();
    overlays.brainDumpOpen = false;

    const sub = await mountComposer({ parentId: 'parent-1' });
    expect(paste(sub.input).defaultPrevented).toBe(false);
    expect(sub.onClose).not.toHaveBeenCalled();
  });

  it('finishes when the focus moves to another row', async () => {
    await paintPage('light');
    const { input, onClose, titles } = await mountComposer();
    await userEvent.type(input, 'Book tickets');
    await userEvent.click(screen.getByRole('button', { name: 'Another row' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    await waitFor(async () => expect(await titles()).toEqual(['Book tickets']));
  });

  it('takes a calendar day from the date popover and Clear date over a Today context', async () => {
    await paintPage('light');
    const { input, onCreated, items, onClose } = await mountComposer({ today: true });
    await userEvent.type(input, 'Dentist');
    await userEvent.click(screen.getByTestId('item-composer-when'));
    await userEvent.click(screen.getByRole('button', { name: t('composer.pickDate') }));
    await screen.findByRole('dialog');
    const target = new Date();
    target.setDate(target.getDate() + 3);
    const name = new Intl.DateTimeFormat(locale.value, { dateStyle: 'full' }).format(target);
    await userEvent.click(screen.getByRole('button', { name }));
    await waitFor(() => expect(document.activeElement).toBe(input));
    expect(screen.queryByTestId('item-composer-strip-when')).toBeNull();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
    expect(items.byId.get(onCreated.mock.calls[0]![0] as string)?.scheduledFor).toBe(localDateKey(target));

    await userEvent.type(input, 'No date at all');
    await userEvent.click(screen.getByTestId('item-composer-when'));
    await userEvent.click(screen.getByRole('button', { name: t('datePick.today') }));
    await userEvent.click(screen.getByTestId('item-composer-when'));
    await userEvent.click(screen.getByRole('button', { name: t('datePick.clear') }));
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(onCreated).toHaveBeenCalledTimes(2));
    expect(items.byId.get(onCreated.mock.calls[1]![0] as string)?.scheduledFor ?? null).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('stays open when the window loses the focus', async () => {
    await paintPage('light');
    const { input, onClose } = await mountComposer();
    await userEvent.type(input, 'Half-typed');
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    input.blur();
    // The composer decides on a timer it sets as the focus leaves; a timer set after it runs after.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(onClose).not.toHaveBeenCalled();
    expect(input.value).toBe('Half-typed');
    await userEvent.clear(input);
  });

  it('calls onCreated after 400 ms when the new row never shows in the store', async () => {
    await paintPage('light');
    const { input, items, onCreated } = await mountComposer();
    vi.spyOn(items, 'create').mockResolvedValue({ id: 'elsewhere' } as Item);
    await userEvent.type(input, 'Goes elsewhere');
    const started = performance.now();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(onCreated).toHaveBeenCalledWith('elsewhere'));
    const waited = performance.now() - started;
    expect(waited).toBeGreaterThanOrEqual(380);
    expect(waited).toBeLessThan(2_000);
    expect(document.activeElement).toBe(input);
  });

  it('keeps the layer scrolled with the input after a long line and End', async () => {
    await paintPage('light');
    const { input } = await mountComposer();
    await userEvent.fill(input, `${'Call Anna tomorrow about the long list of things '.repeat(4)}#home`);
    await userEvent.keyboard('{Home}{End}');
    const layer = document.querySelector<HTMLElement>('.cvn-capture-layer')!;
    expect(input.scrollLeft).toBeGreaterThan(0);
    expect(layer.scrollLeft).toBe(input.scrollLeft);
    expect(document.querySelectorAll('mark.cvn-mark[data-kind="tag"]')).toHaveLength(1);
  });

  it.each(
    THEMES.flatMap((theme) => [
      [theme, 1280],
      [theme, 390],
    ]),
  )('shows its chips and the when strip (%s, %i px)', async (theme, width) => {
    await paintPage(theme as 'light' | 'dark', width as number);
    const { input } = await mountComposer({ inbox: true });
    await userEvent.fill(input, 'Call Anna tomorrow at 9 #home');
    await userEvent.click(screen.getByTestId('item-composer-priority'));
    await userEvent.click(screen.getByRole('button', { name: t('priority.high') }));
    await userEvent.click(screen.getByTestId('item-composer-when'));
    const strip = screen.getByTestId('item-composer-strip-when');
    expect(document.activeElement).toBe(input);
    const row = screen.getByTestId('item-composer').getBoundingClientRect();
    const box = strip.getBoundingClientRect();
    expect(box.left).toBeGreaterThanOrEqual(row.left);
    expect(box.right).toBeLessThanOrEqual(row.right + 0.5);
    expect(box.top).toBeGreaterThanOrEqual(input.getBoundingClientRect().bottom);
    expect(document.querySelectorAll('.item-composer__chip')).toHaveLength(3);
    await screenshot(`composer-${width}-${theme}`);
  });
});
