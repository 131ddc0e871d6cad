// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import ActionSheet from './ActionSheet.vue';
import ResponsiveActionMenu from './ResponsiveActionMenu.vue';
import { usesSheet, type MenuNode, type MenuPresentation } from './menuNode';

const { t } = useI18n();

function stubWidth(width: number) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query === '(max-width: 767px)' && width <= 767,
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('choosing the presentation', () => {
  it.each<[MenuPresentation, number, boolean]>([
    ['auto', 767, true],
    ['auto', 768, false],
    ['menu', 767, false],
    ['menu', 768, false],
    ['sheet', 767, true],
    ['sheet', 768, true],
  ])('%s at %i px uses the sheet: %s', (presentation, width, sheet) => {
    expect(usesSheet(presentation, width <= 767)).toBe(sheet);
  });
});

const tree = (spies: Record<string, () => void>): MenuNode[] => [
  { id: 'plain', label: 'Plain', run: spies.plain, children: [] },
  { id: 'off', label: 'Off', disabled: true, run: spies.off },
  { id: 'sep', separator: true },
  {
    id: 'move',
    label: 'Move',
    children: [
      { id: 'here', label: 'Here', run: spies.here },
      {
        id: 'deeper',
        label: 'Deeper',
        run: spies.deeper,
        children: [{ id: 'deepest', label: 'Deepest', run: spies.deepest }],
      },
    ],
  },
];

function spies() {
  return { plain: vi.fn(), off: vi.fn(), here: vi.fn(), deeper: vi.fn(), deepest: vi.fn() };
}

function renderSheet(nodes: MenuNode[], props: { title?: string; label?: string } = {}) {
  const open = ref(true);
  const onClose = vi.fn(() => {
    open.value = false;
  });
  const Host = defineComponent({
    setup: () => () => h(ActionSheet, { open: open.value, nodes, ...props, onClose }),
  });
  render(Host);
  return { open, onClose };
}

describe('the action sheet', () => {
  it('drills in with a back row, Escape pops one level at a time, then closes', async () => {
    const calls = spies();
    const { onClose } = renderSheet(tree(calls), { title: 'Task' });
    expect(screen.getByRole('dialog', { name: 'Task' })).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    expect(screen.getByRole('dialog', { name: 'Move' })).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'Deeper' }));
    expect(screen.getByRole('dialog', { name: 'Deeper' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Deepest' })).toBeTruthy();
    await fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: 'Move' })).toBeTruthy();
    await fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: 'Task' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    await fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('the back row pops a level and the menu stays open', async () => {
    renderSheet(tree(spies()));
    await fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    expect(screen.getByRole('button', { name: 'Plain' })).toBeTruthy();
  });

  it('an empty children list is a plain entry; a disabled entry cannot be chosen', async () => {
    const calls = spies();
    const { onClose } = renderSheet(tree(calls));
    const off = screen.getByRole('button', { name: 'Off' });
    expect((off as HTMLButtonElement).disabled).toBe(true);
    await fireEvent.click(off);
    expect(calls.off).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    await fireEvent.click(screen.getByRole('button', { name: 'Plain' }));
    expect(calls.plain).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('reopening starts at the top', async () => {
    const { open } = renderSheet(tree(spies()));
    await fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    open.value = false;
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    open.value = true;
    await waitFor(() => expect(screen.getByRole('button', { name: 'Plain' })).toBeTruthy());
  });

  it.each([
    [{}, t('common.actions')],
    [{ label: 'Row actions' }, 'Row actions'],
    [{ title: 'Heading', label: 'Row actions' }, 'Heading'],
  ])('with %o is named %s', (props, name) => {
    renderSheet(tree(spies()), props);
    expect(screen.getByRole('dialog', { name })).toBeTruthy();
  });
});

function renderMenu(width: number, presentation: MenuPresentation, nodes: MenuNode[]) {
  stubWidth(width);
  const open = ref(true);
  const Host = defineComponent({
    setup: () => () =>
      h(
        ResponsiveActionMenu,
        { nodes, presentation, open: open.value, 'onUpdate:open': (value: boolean) => (open.value = value) },
        { trigger: () => h('button', { type: 'button' }, 'More') },
      ),
  });
  render(Host);
  return { open };
}

describe('the responsive menu', () => {
  it('in a wide dropdown a grandchild is unreachable: the child row runs its own action', async () => {
    const calls = spies();
    renderMenu(1280, 'auto', tree(calls));
    const move = await screen.findByRole('menuitem', { name: 'Move' });
    expect(move.getAttribute('aria-haspopup')).toBe('menu');
    expect(screen.queryByRole('dialog')).toBeNull();
    await fireEvent.keyDown(move, { key: 'ArrowRight' });
    const deeper = await screen.findByRole('menuitem', { name: 'Deeper' });
    expect(deeper.getAttribute('aria-haspopup')).toBeNull();
    expect(screen.queryByText('Deepest')).toBeNull();
  });

  it('at 767 px with "auto" opens the sheet', async () => {
    renderMenu(767, 'auto', tree(spies()));
    expect(await screen.findByRole('dialog', { name: t('common.actions') })).toBeTruthy();
  });

  it('narrow "menu" drills in place with a back row and starts at the top on reopening', async () => {
    const { open } = renderMenu(390, 'menu', tree(spies()));
    await fireEvent.click(await screen.findByRole('menuitem', { name: 'Move' }));
    expect(await screen.findByRole('menuitem', { name: 'Here' })).toBeTruthy();
    expect(screen.getByRole('menuitem', { name: 'Move' })).toBeTruthy();
    expect(screen.queryByRole('menuitem', { name: 'Plain' })).toBeNull();
    open.value = false;
    await waitFor(() => expect(screen.queryByRole('menuitem', { name: 'Here' })).toBeNull());
    open.value = true;
    expect(await screen.findByRole('menuitem', { name: 'Plain' })).toBeTruthy();
  });

  it('a disabled entry cannot be chosen in the dropdown', async () => {
    const calls = spies();
    renderMenu(1280, 'menu', tree(calls));
    const off = await screen.findByRole('menuitem', { name: 'Off' });
    expect(off.getAttribute('aria-disabled')).toBe('true');
    await fireEvent.click(off);
    expect(calls.off).not.toHaveBeenCalled();
  });
});
