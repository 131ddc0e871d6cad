import { afterEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { defineComponent, h, nextTick, ref } from 'vue';
import { useI18n } from '@i18n';
import ActionSheet from './ActionSheet.vue';
import AppMenu from './AppMenu.vue';
import BaseModal from './BaseModal.vue';
import Button from './Button.vue';
import ChoiceMenu from './ChoiceMenu.vue';
import ConfirmDialog from './ConfirmDialog.vue';
import ContextMenu from './ContextMenu.vue';
import MenuItem from './MenuItem.vue';
import MenuRow from './MenuRow.vue';
import Popover from './Popover.vue';
import Splitter from './Splitter.vue';
import Switch from './Switch.vue';
import { useFocusTrap } from './useFocusTrap';
import { focusReturned, paintPage, settled } from '../testing/paintedPage';

paintPage();

const { t } = useI18n();

afterEach(() => {
  cleanup();
  paintPage();
  document.getElementById('app')?.remove();
});

function modal(props: Record<string, unknown>, body: () => unknown = () => null) {
  const open = ref(true);
  const onClose = vi.fn(() => {
    if (!props.closeDisabled) open.value = false;
  });
  const Host = defineComponent({
    setup: () => () =>
      h(BaseModal, { open: open.value, title: 'Edit project', ...props, onClose }, { default: body }),
  });
  render(Host);
  return { open, onClose };
}

const backdrop = () => document.querySelector<HTMLElement>('.cvn-dialog-overlay')!;

describe('BaseModal', () => {
  it('opens with the caret in its first field', async () => {
    modal({}, () => [h('button', { type: 'button' }, 'Pick'), h('input', { 'aria-label': 'Name' })]);
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Name' })));
    const dialog = screen.getByRole('dialog', { name: 'Edit project' });
    expect(dialog.getAttribute('aria-describedby')).toBeTruthy();
  });

  it('without a field opens on the first button of its title row', async () => {
    modal({}, () => h('button', { type: 'button' }, 'Body button'));
    await waitFor(() =>
      expect(document.activeElement).toBe(screen.getByRole('button', { name: t('common.close') })),
    );
  });

  it.each([
    ['Escape', () => userEvent.keyboard('{Escape}')],
    ['the close button', () => userEvent.click(screen.getByRole('button', { name: t('common.close') }))],
    ['a backdrop click', () => userEvent.click(backdrop(), { position: { x: 5, y: 5 } })],
  ])('asks to close on %s', async (_name, act) => {
    const { onClose } = modal({});
    await screen.findByRole('dialog');
    await act();
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });

  it.each([
    ['a right-click', { button: 2 }],
    ['a Ctrl+click', { button: 0, ctrlKey: true }],
  ])('never asks to close on %s on the backdrop', async (_name, init) => {
    const { onClose } = modal({});
    await screen.findByRole('dialog');
    await new Promise((resolve) => setTimeout(resolve, 0));
    backdrop().dispatchEvent(
      new PointerEvent('pointerdown', { bubbles: true, clientX: 5, clientY: 5, ...init }),
    );
    backdrop().dispatchEvent(
      new PointerEvent('pointerup', { bubbles: true, clientX: 5, clientY: 5, ...init }),
    );
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closeDisabled holds against Escape, the backdrop and the close button', async () => {
    const { onClose } = modal({ closeDisabled: true });
    await screen.findByRole('dialog');
    await userEvent.keyboard('{Escape}');
    await userEvent.click(backdrop(), { position: { x: 5, y: 5 } });
    const close = screen.getByRole('button', { name: t('common.close') }) as HTMLButtonElement;
    expect(close.disabled).toBe(true);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it.each([
    [767, true],
    [768, false],
  ])('with sheetOnPhone at %i px is a bottom sheet: %s', async (width, sheet) => {
    await page.viewport(width, 844);
    modal({ sheetOnPhone: true }, () => h('p', 'Body'));
    const dialog = await screen.findByRole('dialog');
    await settled(dialog);
    const box = dialog.getBoundingClientRect();
    if (sheet) {
      expect(Math.round(box.left)).toBe(0);
      expect(Math.round(box.width)).toBe(width);
      expect(Math.round(box.bottom)).toBe(844);
    } else {
      expect(Math.abs(box.left + box.width / 2 - width / 2)).toBeLessThan(1);
      expect(Math.abs(box.top + box.height / 2 - 422)).toBeLessThan(1);
    }
  });
});

describe('ConfirmDialog', () => {
  function confirm(props: Record<string, unknown> = {}) {
    const events: string[] = [];
    const open = ref(true);
    const Host = defineComponent({
      setup: () => () =>
        h(ConfirmDialog, {
          title: 'Delete the task?',
          description: 'It goes to the trash.',
          open: open.value,
          ...props,
          onConfirm: () => events.push('confirm'),
          'onUpdate:open': (value: boolean) => {
            events.push(`open:${value}`);
            open.value = value;
          },
        }),
    });
    render(Host);
    return { events, open };
  }

  it('opens on Cancel, with its title and description', async () => {
    confirm();
    const dialog = await screen.findByRole('alertdialog', { name: 'Delete the task?' });
    expect(dialog.getAttribute('aria-describedby')).toBeTruthy();
    expect(screen.getByText('It goes to the trash.')).toBeTruthy();
    await waitFor(() =>
      expect(document.activeElement).toBe(screen.getByRole('button', { name: t('common.cancel') })),
    );
    expect(screen.getByRole('button', { name: t('common.delete') })).toBeTruthy();
  });

  it('a backdrop click does nothing; confirm comes before the close', async () => {
    const { events } = confirm();
    await screen.findByRole('alertdialog');
    await userEvent.click(document.querySelector<HTMLElement>('.cvn-dialog-overlay')!, {
      position: { x: 5, y: 5 },
    });
    expect(events).toEqual([]);
    await userEvent.click(screen.getByRole('button', { name: t('common.delete') }));
    expect(events).toEqual(['confirm', 'open:false']);
  });

  it('closeDisabled keeps it open on Escape and disables Cancel; confirm still fires', async () => {
    const { events } = confirm({ closeDisabled: true });
    await screen.findByRole('alertdialog');
    await userEvent.keyboard('{Escape}');
    expect((screen.getByRole('button', { name: t('common.cancel') }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    await userEvent.click(screen.getByRole('button', { name: t('common.delete') }));
    expect(events).toEqual(['confirm']);
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });
});

function trapHost(name: string, open: ReturnType<typeof ref<boolean>>, onEscape: () => void) {
  return defineComponent({
    setup() {
      const box = ref<HTMLElement | null>(null);
      useFocusTrap(open as never, box, { onEscape });
      return () =>
        open.value
          ? h('div', { ref: box, role: 'dialog', 'aria-label': name }, [
              h('button', { type: 'button' }, `${name} first`),
              h('input', { 'aria-label': `${name} field` }),
              h('button', { type: 'button', disabled: true }, `${name} off`),
              h('button', { type: 'button' }, `${name} last`),
            ])
          : null;
    },
  });
}

describe('useFocusTrap', () => {
  it('wraps Tab both ways, keeps Escape from window listeners and gives the focus back', async () => {
    const opener = document.createElement('button');
    opener.textContent = 'Opener';
    document.body.append(opener);
    opener.focus();
    const windowKeys = vi.fn();
    window.addEventListener('keydown', windowKeys);
    const open = ref(true);
    const onEscape = vi.fn(() => (open.value = false));
    render(trapHost('Palette', open, onEscape));
    const first = screen.getByRole('button', { name: 'Palette first' });
    const last = screen.getByRole('button', { name: 'Palette last' });
    await waitFor(() => expect(document.activeElement).toBe(first));
    await userEvent.keyboard('{Shift>}{Tab}{/Shift}');
    expect(document.activeElement).toBe(last);
    await userEvent.keyboard('{Tab}');
    expect(document.activeElement).toBe(first);
    await userEvent.keyboard('{Tab}');
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Palette field' }));
    await userEvent.keyboard('{Escape}');
    expect(onEscape).toHaveBeenCalledTimes(1);
    expect(windowKeys.mock.calls.filter(([event]) => (event as KeyboardEvent).key === 'Escape')).toEqual([]);
    await waitFor(() => expect(document.activeElement).toBe(opener));
    window.removeEventListener('keydown', windowKeys);
    opener.remove();
  });

  it('does not give the focus to an element that was removed', async () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const open = ref(true);
    render(trapHost('Sheet', open, () => (open.value = false)));
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Sheet first'));
    opener.remove();
    open.value = false;
    await nextTick();
    await nextTick();
    expect(document.activeElement).toBe(document.body);
  });

  it('two stacked traps act one at a time, the newest first', async () => {
    const lower = ref(true);
    const upper = ref(false);
    const lowerEscape = vi.fn(() => (lower.value = false));
    const upperEscape = vi.fn(() => (upper.value = false));
    render(trapHost('Menu', lower, lowerEscape));
    render(trapHost('Sheet', upper, upperEscape));
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Menu first'));
    upper.value = true;
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Sheet first'));
    await userEvent.keyboard('{Shift>}{Tab}{/Shift}');
    expect(document.activeElement?.textContent).toBe('Sheet last');
    await userEvent.keyboard('{Escape}');
    expect(upperEscape).toHaveBeenCalledTimes(1);
    expect(lowerEscape).not.toHaveBeenCalled();
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Menu first'));
    await userEvent.keyboard('{Escape}');
    expect(lowerEscape).toHaveBeenCalledTimes(1);
  });
});

describe('AppMenu', () => {
  it('opens with Enter, moves with arrows and typeahead, and gives the focus back on Escape', async () => {
    const chosen = vi.fn();
    const Host = defineComponent({
      setup: () => () =>
        h(AppMenu, null, {
          trigger: () => h('button', { type: 'button' }, 'Sort'),
          default: () =>
            ['Title', 'Due date', 'Created'].map((label) =>
              h(MenuItem, { key: label, onSelect: () => chosen(label) }, () => label),
            ),
        }),
    });
    render(Host);
    const trigger = screen.getByRole('button', { name: 'Sort' });
    trigger.focus();
    await userEvent.keyboard('{Enter}');
    const menu = await screen.findByRole('menu');
    expect(menu.classList.contains('cvn-menu')).toBe(true);
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Title'));
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement?.textContent).toBe('Due date');
    await userEvent.keyboard('c');
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Created'));
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger));
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('menu');
    await userEvent.keyboard('{ArrowDown}{Enter}');
    expect(chosen).toHaveBeenCalledWith('Due date');
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it.each([
    ['at once', 0],
    ['a moment later', 40],
  ])('leaves the focus on a field an entry focused %s, and gives it back otherwise', async (_when, delay) => {
    const blurs = vi.fn();
    const Host = defineComponent({
      setup: () => () => [
        h(AppMenu, null, {
          trigger: () => h('button', { type: 'button' }, 'Project'),
          default: () => [
            h(
              MenuItem,
              {
                key: 'notes',
                onSelect: () =>
                  void nextTick(() =>
                    setTimeout(
                      () => document.querySelector<HTMLElement>('[aria-label="Notes"]')?.focus(),
                      delay,
                    ),
                  ),
              },
              () => 'Add notes',
            ),
            h(MenuItem, { key: 'rename' }, () => 'Rename'),
          ],
        }),
        h('textarea', { 'aria-label': 'Notes', onBlur: blurs }),
      ],
    });
    render(Host);
    const trigger = screen.getByRole('button', { name: 'Project' });
    const notes = screen.getByRole('textbox', { name: 'Notes' });
    trigger.focus();
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('menu');
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Add notes'));
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(notes));
    await focusReturned();
    expect(document.activeElement).toBe(notes);
    expect(blurs).not.toHaveBeenCalled();

    trigger.focus();
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('menu');
    await userEvent.keyboard('{ArrowDown}{Enter}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it('keeps the dropdown 8 px inside the window', async () => {
    await page.viewport(390, 844);
    const Host = defineComponent({
      setup: () => () =>
        h(
          'div',
          { style: 'position: fixed; right: 0; top: 0' },
          h(
            AppMenu,
            { open: true, align: 'start' },
            {
              trigger: () => h('button', { type: 'button' }, 'More'),
              default: () => h(MenuItem, null, () => 'A rather long entry label that needs room'),
            },
          ),
        ),
    });
    render(Host);
    const menu = await screen.findByRole('menu');
    await waitFor(() => expect(menu.getBoundingClientRect().top).toBeGreaterThan(0));
    const box = menu.getBoundingClientRect();
    expect(box.right).toBeLessThanOrEqual(390 - 8 + 0.5);
    expect(box.left).toBeGreaterThanOrEqual(8 - 0.5);
    expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(390);
  });
});

describe('ChoiceMenu', () => {
  type Person = { id: string; name: string };
  const people: Person[] = [
    { id: 'ann', name: 'Ann' },
    { id: 'bob', name: 'Bob' },
  ];

  function choiceMenu(value: string | null) {
    const picked = vi.fn();
    const Host = defineComponent({
      setup: () => () =>
        h(
          ChoiceMenu<Person>,
          { choices: people, keyOf: (person: Person) => person.id, value, onSelect: picked },
          {
            trigger: () => h('button', { type: 'button' }, 'Owner'),
            none: () => h('span', 'Nobody'),
            choice: ({ choice }: { choice: Person }) => h('span', choice.name),
          },
        ),
    });
    render(Host);
    return { trigger: screen.getByRole('button', { name: 'Owner' }), picked };
  }

  const checked = (menu: HTMLElement) =>
    [...menu.querySelectorAll('[role="menuitem"]')]
      .filter((row) => row.querySelector('.mi-right'))
      .map((row) => row.textContent);

  it.each([
    ['bob', ['Bob']],
    [null, ['Nobody']],
  ])('with the value %s checks only its row', async (value, rows) => {
    const { trigger } = choiceMenu(value);
    await userEvent.click(trigger);
    const menu = await screen.findByRole('menu');
    expect([...menu.querySelectorAll('[role="menuitem"]')].map((row) => row.textContent)).toEqual([
      'Nobody',
      'Ann',
      'Bob',
    ]);
    expect(checked(menu)).toEqual(rows);
  });

  it('reports a choice picked by keyboard, or none, and gives the focus back', async () => {
    const { trigger, picked } = choiceMenu('bob');
    trigger.focus();
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('menu');
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Nobody'));
    await userEvent.keyboard('{ArrowDown}{Enter}');
    expect(picked).toHaveBeenLastCalledWith(people[0]);
    await waitFor(() => expect(document.activeElement).toBe(trigger));
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('menu');
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Nobody'));
    await userEvent.keyboard('{Enter}');
    expect(picked).toHaveBeenLastCalledWith(null);
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });
});

describe('the quiet button', () => {
  it('shows the pointer, the default cursor while disabled, and yields to its owner’s rules', () => {
    const sheet = document.createElement('style');
    sheet.textContent = '.owner-drawn { color: rgb(10, 20, 30); cursor: text; }';
    document.head.append(sheet);
    render({
      setup: () => () => [
        h(Button, { variant: 'quiet' }, () => 'Plain'),
        h(Button, { variant: 'quiet', disabled: true }, () => 'Off'),
        h(Button, { variant: 'quiet', class: 'owner-drawn' }, () => 'Owned'),
      ],
    });
    const cursor = (name: string) => getComputedStyle(screen.getByRole('button', { name })).cursor;
    expect([cursor('Plain'), cursor('Off'), cursor('Owned')]).toEqual(['pointer', 'default', 'text']);
    expect(getComputedStyle(screen.getByRole('button', { name: 'Owned' })).color).toBe('rgb(10, 20, 30)');
    sheet.remove();
  });

  it('is muted, and lights up under the pointer', async () => {
    render({
      setup: () => () => [
        h(Button, { variant: 'quiet' }, () => 'Back'),
        h('span', { style: 'color: var(--color-text-sub)' }, 'muted'),
        h('span', { style: 'color: var(--color-text)' }, 'plain'),
      ],
    });
    const button = screen.getByRole('button', { name: 'Back' });
    const resting = getComputedStyle(button);
    expect(resting.color).toBe(getComputedStyle(screen.getByText('muted')).color);
    expect(resting.cursor).toBe('pointer');
    const restingBackground = resting.backgroundColor;
    await userEvent.hover(button);
    await waitFor(() =>
      expect(getComputedStyle(button).color).toBe(getComputedStyle(screen.getByText('plain')).color),
    );
    expect(getComputedStyle(button).backgroundColor).not.toBe(restingBackground);
  });
});

describe('the thin wrappers', () => {
  it('Switch has role switch, aria-checked, and toggles on Space', async () => {
    const value = ref(false);
    const Host = defineComponent({
      setup: () => () =>
        h(Switch, {
          label: 'Show counts',
          modelValue: value.value,
          'onUpdate:modelValue': (v: boolean) => (value.value = v),
        }),
    });
    render(Host);
    const control = screen.getByRole('switch', { name: 'Show counts' });
    expect(control.getAttribute('aria-checked')).toBe('false');
    control.focus();
    await userEvent.keyboard(' ');
    await waitFor(() => expect(control.getAttribute('aria-checked')).toBe('true'));
    expect(value.value).toBe(true);
  });

  it('Popover closes on Escape and gives the focus back to its trigger', async () => {
    const Host = defineComponent({
      setup: () => () =>
        h(
          Popover,
          { label: 'Filters' },
          {
            trigger: () => h('button', { type: 'button' }, 'Filter'),
            default: () => h('button', { type: 'button' }, 'Inside'),
          },
        ),
    });
    render(Host);
    const trigger = screen.getByRole('button', { name: 'Filter' });
    await userEvent.click(trigger);
    const panel = await screen.findByRole('dialog');
    expect(panel.getAttribute('aria-label')).toBe('Filters');
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it('ContextMenu opens on a right-click and closes on Escape', async () => {
    const Host = defineComponent({
      setup: () => () =>
        h(ContextMenu, null, {
          trigger: () =>
            h('div', { style: 'width: 200px; height: 100px', tabindex: 0, 'aria-label': 'Row' }, 'Row'),
          default: () => h('div', { role: 'menuitem', tabindex: -1 }, 'Open'),
        }),
    });
    render(Host);
    const area = screen.getByLabelText('Row');
    area.focus();
    await userEvent.click(area, { button: 'right' });
    expect(await screen.findByRole('menu')).toBeTruthy();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(area));
  });

  it('ContextMenu leaves the focus on a field its entry focused a moment later', async () => {
    const blurs = vi.fn();
    const Host = defineComponent({
      setup: () => () => [
        h(ContextMenu, null, {
          trigger: () =>
            h('div', { style: 'width: 200px; height: 100px', tabindex: 0, 'aria-label': 'Row' }, 'Row'),
          default: () =>
            h(
              MenuRow,
              {
                onSelect: () =>
                  void setTimeout(
                    () => document.querySelector<HTMLElement>('[aria-label="Notes"]')?.focus(),
                    40,
                  ),
              },
              () => 'Add notes',
            ),
        }),
        h('textarea', { 'aria-label': 'Notes', onBlur: blurs }),
      ],
    });
    render(Host);
    const area = screen.getByLabelText('Row');
    area.focus();
    await userEvent.click(area, { button: 'right' });
    await screen.findByRole('menu');
    await userEvent.click(await screen.findByRole('menuitem', { name: 'Add notes' }));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    const notes = screen.getByRole('textbox', { name: 'Notes' });
    await waitFor(() => expect(document.activeElement).toBe(notes));
    await focusReturned();
    expect(document.activeElement).toBe(notes);
    expect(blurs).not.toHaveBeenCalled();
  });

  it('Splitter’s handle is a separator that moves with the arrow keys', async () => {
    const sizes: number[][] = [];
    const Host = defineComponent({
      setup: () => () =>
        h('div', { style: 'width: 800px; height: 200px' }, [
          h(
            Splitter,
            { label: 'Resize the list', defaultSize: 30, onLayout: (s: number[]) => sizes.push(s) },
            {
              first: () => h('div', 'List'),
              second: () => h('div', 'Detail'),
            },
          ),
        ]),
    });
    render(Host);
    const handle = screen.getByRole('separator', { name: 'Resize the list' });
    handle.focus();
    await userEvent.keyboard('{ArrowRight}');
    await waitFor(() => expect(sizes.at(-1)?.[0]).toBeGreaterThan(30));
    const widened = sizes.at(-1)![0]!;
    await userEvent.keyboard('{ArrowLeft}{ArrowLeft}');
    await waitFor(() => expect(sizes.at(-1)![0]).toBeLessThan(widened));
  });
});

describe('assistive hiding', () => {
  it.each([
    ['sheet first', true],
    ['dialog first', false],
  ])('a sheet and a dialog opened and closed with the %s leave #app as it was', async (_name, sheetFirst) => {
    const app = document.createElement('div');
    app.id = 'app';
    document.body.append(app);
    const sheet = ref(false);
    const dialog = ref(false);
    const Host = defineComponent({
      setup: () => () => [
        h(ActionSheet, {
          open: sheet.value,
          nodes: [{ id: 'a', label: 'One' }],
          onClose: () => (sheet.value = false),
        }),
        h(BaseModal, { open: dialog.value, title: 'Dialog', onClose: () => (dialog.value = false) }),
      ],
    });
    render(Host);
    const [first, second] = sheetFirst ? [sheet, dialog] : [dialog, sheet];
    first.value = true;
    await waitFor(() => expect(app.getAttribute('aria-hidden')).toBe('true'));
    second.value = true;
    await nextTick();
    await nextTick();
    first.value = false;
    await nextTick();
    await nextTick();
    expect(app.getAttribute('aria-hidden')).toBe('true');
    second.value = false;
    await waitFor(() => expect(app.hasAttribute('aria-hidden')).toBe(false));
  });
});
