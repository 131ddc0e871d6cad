import { afterEach, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { defineComponent, h, nextTick } from 'vue';
import { PhArrowRight, PhCalendar, PhTrash } from '@phosphor-icons/vue';
import { ActionSheet, AppMenu, BaseModal, Button, ConfirmDialog, MenuItem, type MenuNode } from '@ui';
import ToastHost from '../toast/ToastHost.vue';
import { showToast, useToast } from '../toast/toasts';
import { paintPage, settled } from '../testing/paintedPage';

paintPage();

// The test library stubs transitions by default; these proofs need the page as users get it.
const real = { global: { stubs: { transition: false, 'transition-group': false } } };

const SIZES = [
  [390, 844],
  [1280, 800],
] as const;
const THEMES = ['light', 'dark'] as const;
const CASES = SIZES.flatMap(([width, height]) => THEMES.map((theme) => [width, height, theme] as const));

const NODES: MenuNode[] = [
  { id: 'today', label: 'Schedule for today', icon: PhCalendar },
  { id: 'move', label: 'Move to project', icon: PhArrowRight, children: [{ id: 'p', label: 'Garden' }] },
  { id: 'sep', separator: true },
  { id: 'delete', label: 'Delete', icon: PhTrash, danger: true },
  { id: 'off', label: 'Archive', disabled: true },
];

afterEach(() => {
  cleanup();
  const { toasts, dismiss } = useToast();
  [...toasts].forEach((toast) => dismiss(toast.id));
  paintPage();
});

async function prepare(width: number, height: number, theme: 'light' | 'dark') {
  await page.viewport(width, height);
  paintPage(theme);
}

const shot = (name: string) => page.screenshot({ path: `../../../build/screenshots/shell/${name}.png` });

function expectNoHorizontalOverflow(width: number) {
  expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
}

function expectInside(box: DOMRect, width: number, height: number, margin = 0) {
  expect(box.left).toBeGreaterThanOrEqual(margin - 0.5);
  expect(box.top).toBeGreaterThanOrEqual(margin - 0.5);
  expect(box.right).toBeLessThanOrEqual(width - margin + 0.5);
  expect(box.bottom).toBeLessThanOrEqual(height - margin + 0.5);
}

const centreOf = (element: Element) => {
  const box = element.getBoundingClientRect();
  return [box.left + box.width / 2, box.top + box.height / 2] as const;
};

describe('the overlay surfaces', () => {
  it.each(CASES)('a dialog with a footer and toasts at %i×%i, %s', async (width, height, theme) => {
    await prepare(width, height, theme);
    render(
      defineComponent({
        setup: () => () => [
          h(
            BaseModal,
            {
              open: true,
              title: 'Rename the project',
              description: 'The new name shows everywhere.',
              sheetOnPhone: true,
            },
            {
              default: () =>
                h('input', {
                  'aria-label': 'Name',
                  value: 'Garden',
                  style: 'width: 100%; box-sizing: border-box',
                }),
              footer: () => [
                h(Button, null, () => 'Cancel'),
                h(Button, { variant: 'primary' }, () => 'Save'),
              ],
            },
          ),
          h(ToastHost),
        ],
      }),
      real,
    );
    showToast('The task moved to Garden', { label: 'Undo', run: () => {} });
    showToast('Saved');
    const dialog = await screen.findByRole('dialog', { name: 'Rename the project' });
    await settled(dialog);
    await waitFor(() => expect(screen.getAllByRole('status')).toHaveLength(2));
    const toasts = screen.getAllByRole('status');
    // Each box is as wide as its content: the short notice is narrower than the one with an action.
    expect(toasts[1]!.getBoundingClientRect().width).toBeLessThan(toasts[0]!.getBoundingClientRect().width);
    // The newest lowest, both above the dialog.
    expect(toasts[1]!.getBoundingClientRect().top).toBeGreaterThan(toasts[0]!.getBoundingClientRect().top);
    for (const toast of toasts) {
      const [x, y] = centreOf(toast);
      expect(toast.contains(document.elementFromPoint(x, y))).toBe(true);
      expectInside(toast.getBoundingClientRect(), width, height);
    }
    expectInside(dialog.getBoundingClientRect(), width, height);
    expectNoHorizontalOverflow(width);
    await shot(`dialog-toasts-${width}-${theme}`);
  });

  it.each(CASES)('a confirmation over the palette layer at %i×%i, %s', async (width, height, theme) => {
    await prepare(width, height, theme);
    render(
      defineComponent({
        setup: () => () => [
          h('div', {
            'data-testid': 'palette',
            style: 'position: fixed; inset: 0; z-index: 110; background: rgb(0 0 0 / 0.1)',
          }),
          h(ConfirmDialog, {
            open: true,
            title: 'Delete “Plant tomatoes”?',
            description: 'It goes to the trash, where you can restore it for 30 days.',
            danger: true,
          }),
        ],
      }),
      real,
    );
    const dialog = await screen.findByRole('alertdialog');
    await settled(dialog);
    const [x, y] = centreOf(dialog);
    expect(dialog.contains(document.elementFromPoint(x, y))).toBe(true);
    expectInside(dialog.getBoundingClientRect(), width, height, 15);
    expectNoHorizontalOverflow(width);
    await shot(`confirm-${width}-${theme}`);
  });

  it.each(CASES)('an action sheet over an open menu at %i×%i, %s', async (width, height, theme) => {
    await prepare(width, height, theme);
    render(
      defineComponent({
        setup: () => () => [
          h(
            AppMenu,
            { open: true },
            {
              trigger: () => h('button', { type: 'button', style: 'margin: 40px' }, 'More'),
              default: () => h(MenuItem, null, () => 'Under the sheet'),
            },
          ),
          h(ActionSheet, { open: true, nodes: NODES, title: 'Plant tomatoes' }),
        ],
      }),
      real,
    );
    const sheet = await screen.findByRole('dialog', { name: 'Plant tomatoes' });
    await settled(sheet);
    const menu = await screen.findByRole('menu');
    const [x, y] = centreOf(menu);
    expect(sheet.contains(menu)).toBe(false);
    expect(menu.contains(document.elementFromPoint(x, y))).toBe(false);
    const box = sheet.getBoundingClientRect();
    expectInside(box, width, height, 24);
    expect(box.width).toBeLessThanOrEqual(340);
    // The open dropdown hides the rest of the page from assistive technology, so look inside the sheet.
    const disabled = within(sheet).getByText('Archive').closest('button')!;
    expect(disabled.disabled).toBe(true);
    expect(getComputedStyle(disabled).opacity).toBe('0.5');
    expectNoHorizontalOverflow(width);
    await nextTick();
    await shot(`sheet-${width}-${theme}`);
  });

  it.each(CASES)('a dropdown with a submenu at %i×%i, %s', async (width, height, theme) => {
    await prepare(width, height, theme);
    render(
      defineComponent({
        setup: () => () =>
          h('div', { style: 'display: flex; justify-content: flex-end; padding: 16px' }, [
            h(
              AppMenu,
              { open: true, align: 'end' },
              {
                trigger: () => h(Button, null, () => 'Sort'),
                default: () =>
                  ['Manual', 'Due date', 'Title (A–Z)', 'Created'].map((label, index) =>
                    h(MenuItem, { key: label, active: index === 1 }, () => label),
                  ),
              },
            ),
          ]),
      }),
    );
    const menu = await screen.findByRole('menu');
    await waitFor(() => expect(menu.getBoundingClientRect().top).toBeGreaterThan(0));
    expectInside(menu.getBoundingClientRect(), width, height, 8);
    expectNoHorizontalOverflow(width);
    await shot(`dropdown-${width}-${theme}`);
  });
});
