import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { defineComponent, h, nextTick, ref } from 'vue';
import { localDateKey, setEngine, type Item } from '@core';
import { useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { paintPage, resetPage, screenshot, THEMES } from '../../testing/browserPage';
import QuickAdd from './QuickAdd.vue';
import type { AddContext } from '@shell';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  resetPage();
});

async function mountQuickAdd(context: AddContext = {}) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  const open = ref(false);
  const onClose = vi.fn(() => (open.value = false));
  render(
    defineComponent({
      setup: () => () =>
        h('div', [
          h('button', { type: 'button', onClick: () => (open.value = true) }, 'Opener'),
          h(QuickAdd, { open: open.value, context, onClose }),
        ]),
    }),
    { global: { plugins: [pinia] } },
  );
  const opener = screen.getByRole('button', { name: 'Opener' });
  opener.focus();
  open.value = true;
  const input = (await screen.findByRole('textbox', { name: t('quickAdd.placeholder') })) as HTMLInputElement;
  await waitFor(() => expect(document.activeElement).toBe(input));
  const items = async () => (await engine.ctx.items.all()) as Item[];
  return { engine, open, onClose, input, opener, items };
}

/** Waits for the dialog's opening animations, so its boxes are where they rest. */
async function settled(element: Element): Promise<void> {
  await Promise.all(element.getAnimations({ subtree: true }).map((animation) => animation.finished));
}

/**
 * Keeps a write transaction on the items open, so a save waits behind it until released: the
 * dialog stays busy for as long as the test needs.
 */
async function holdItemWrites(engine: ReturnType<typeof setEngine>): Promise<() => void> {
  await engine.ctx.db.open();
  const store = engine.ctx.db.backendDB().transaction('items', 'readwrite').objectStore('items');
  let held = true;
  const spin = () => {
    if (held) store.count().onsuccess = spin;
  };
  spin();
  return () => (held = false);
}

function rectOf(element: Element): DOMRect {
  return element.getBoundingClientRect();
}

describe('QuickAdd', () => {
  it('is a dialog named as a new task, with a named input, a create-more switch and no alert at rest', async () => {
    await paintPage('light');
    await mountQuickAdd();
    expect(screen.getByRole('dialog', { name: t('quickAdd.new') })).toBeTruthy();
    const toggle = screen.getByRole('switch', { name: t('quickAdd.createMore') });
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    await userEvent.click(toggle);
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('saves on Enter with create more on, keeping the caret in the emptied title', async () => {
    await paintPage('light');
    const { input, items, onClose } = await mountQuickAdd({ today: true });
    await userEvent.click(screen.getByRole('switch', { name: t('quickAdd.createMore') }));
    input.focus();
    await userEvent.type(input, 'Water the plants #home{Enter}');
    await waitFor(async () => expect(await items()).toHaveLength(1));
    const [item] = await items();
    expect(item).toMatchObject({
      title: 'Water the plants',
      tags: ['home'],
      scheduledFor: localDateKey(new Date()),
    });
    await waitFor(() => expect(input.value).toBe(''));
    expect(document.activeElement).toBe(input);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows a failed save as an alert and keeps what was typed', async () => {
    await paintPage('light');
    const { input, engine, onClose } = await mountQuickAdd();
    await userEvent.type(input, 'Keep me');
    engine.ctx.db.close();
    await userEvent.click(screen.getByTestId('quick-add-add'));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe(t('quickAdd.saveFailed'));
    expect(input.value).toBe('Keep me');
    expect(onClose).not.toHaveBeenCalled();
    await engine.ctx.db.open();
  });

  it('saves and closes on Ctrl+Enter in the notes, and gives focus back to the opener', async () => {
    await paintPage('light');
    const { input, items, onClose, opener } = await mountQuickAdd();
    await userEvent.type(input, 'Read the report');
    const notes = await waitFor(() => {
      const editor = document.querySelector('.quick-add__notes [contenteditable="true"]');
      expect(editor).toBeTruthy();
      return editor as HTMLElement;
    });
    await userEvent.click(notes);
    await userEvent.keyboard('Key points{Control>}{Enter}{/Control}');
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    const [item] = await items();
    expect(item?.title).toBe('Read the report');
    expect(JSON.stringify(item?.body)).toContain('Key points');
    await waitFor(() => expect(document.activeElement).toBe(opener));
  });

  it.each([
    ['while composing (isComposing)', { isComposing: true }, 0],
    ['while composing (keyCode 229)', { keyCode: 229 }, 0],
    ['with no input method at work', {}, 1],
  ])('Enter %s', async (_name, init, saved) => {
    await paintPage('light');
    const { input, items } = await mountQuickAdd();
    await userEvent.type(input, 'Позвонить');
    input.dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...init }),
    );
    await waitFor(async () => expect(await items()).toHaveLength(saved));
    await nextTick();
    expect(await items()).toHaveLength(saved);
  });

  it('closes at once when untouched, and asks before dropping typed text', async () => {
    await paintPage('light');
    const first = await mountQuickAdd();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(first.onClose).toHaveBeenCalledTimes(1));
    cleanup();
    const second = await mountQuickAdd();
    await userEvent.type(second.input, 'Half a thought');
    await userEvent.keyboard('{Escape}');
    const question = await screen.findByRole('alertdialog', { name: t('quickAdd.discardTitle') });
    expect(second.onClose).not.toHaveBeenCalled();
    await userEvent.click(within(question).getByRole('button', { name: t('quickAdd.discard') }));
    await waitFor(() => expect(second.onClose).toHaveBeenCalledTimes(1));
    expect(await second.items()).toEqual([]);
  });

  it('while saving keeps its body inert and ignores Escape, then closes once the save lands', async () => {
    await paintPage('light');
    const { input, engine, items, onClose } = await mountQuickAdd();
    await userEvent.type(input, 'Slow save');
    const release = await holdItemWrites(engine);
    await userEvent.click(screen.getByTestId('quick-add-add'));
    const body = document.querySelector('.quick-add')!;
    await waitFor(() => expect(body.hasAttribute('inert')).toBe(true));
    await userEvent.keyboard('{Escape}');
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(screen.getByRole('dialog', { name: t('quickAdd.new') })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    release();
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect((await items()).map((item) => item.title)).toEqual(['Slow save']);
  });

  it('marks the understood words with transparent text, and under reduced motion without animation', async () => {
    await paintPage('light');
    const { input } = await mountQuickAdd();
    await userEvent.type(input, 'Call mom tomorrow at 9 #family');
    const marks = await waitFor(() => {
      const found = [...document.querySelectorAll('mark.cvn-mark')];
      expect(found.map((mark) => mark.getAttribute('data-kind'))).toEqual(['when', 'when', 'tag']);
      return found;
    });
    for (const mark of marks) expect(getComputedStyle(mark).color).toBe('rgba(0, 0, 0, 0)');
    const schedule = screen.getByTestId('quick-add-schedule');
    expect(schedule.textContent).toContain('09:00');
    const reduced = matchMedia('(prefers-reduced-motion: reduce)').matches;
    if (reduced) for (const mark of marks) expect(getComputedStyle(mark).animationName).toBe('none');
  });

  describe.each(THEMES)('in the %s theme', (theme) => {
    it.each([
      [1280, 800],
      [390, 844],
    ])(
      'at %ix%i: centred or a bottom sheet, the chips on one line under the title',
      async (width, height) => {
        await paintPage(theme, width, height);
        const { input } = await mountQuickAdd();
        await userEvent.type(input, 'Позвонить маме завтра в 9 #семья');
        const dialog = screen.getByRole('dialog', { name: t('quickAdd.new') });
        await waitFor(() =>
          expect(document.querySelector('.quick-add__notes [contenteditable]')).toBeTruthy(),
        );
        await settled(dialog);
        const box = rectOf(dialog);
        expect(box.left).toBeGreaterThanOrEqual(0);
        expect(box.right).toBeLessThanOrEqual(width + 0.5);
        expect(box.bottom).toBeLessThanOrEqual(height + 0.5);
        if (width >= 768) {
          expect(Math.abs(box.left + box.width / 2 - width / 2)).toBeLessThan(2);
          expect(Math.abs(box.top + box.height / 2 - height / 2)).toBeLessThan(height * 0.1);
        } else {
          expect(Math.abs(box.bottom - height)).toBeLessThan(2);
          expect(box.width).toBeGreaterThan(width - 2);
        }
        const chips = screen.getByTestId('quick-add-chips');
        const chipBoxes = [...chips.children].map((chip) => rectOf(chip));
        const tops = new Set(chipBoxes.map((chip) => Math.round(chip.top)));
        expect(tops.size).toBe(1);
        expect(rectOf(chips).top).toBeGreaterThanOrEqual(rectOf(input).bottom);
        if (width < 768) for (const chip of chipBoxes) expect(chip.height).toBeGreaterThanOrEqual(36);
        await screenshot(`quick-add-${width}-${theme}`);
      },
    );
  });
});
