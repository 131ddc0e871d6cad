// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, reactive } from 'vue';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import type { MenuNode } from '@ui';
import BackgroundMenu from './BackgroundMenu.vue';
import { openBackgroundMenu, registerBackgroundMenuOpener } from './backgroundMenuSlot';
import { placeBackgroundMenu } from './useBackgroundMenu';

afterEach(cleanup);

describe('placing the background menu', () => {
  it.each([
    [340, 620, 5, 360, 640, { left: 128, top: 452 }],
    [2, 3, 5, 360, 640, { left: 8, top: 8 }],
    [100, 100, 2, 1280, 800, { left: 100, top: 100 }],
    [1275, 795, 3, 1280, 800, { left: 1048, top: 680 }],
    [50, 50, 30, 360, 640, { left: 50, top: 8 }],
  ])('at (%i, %i) with %i rows in %i×%i', (x, y, rows, width, height, place) => {
    expect(placeBackgroundMenu(x, y, rows, { width, height })).toEqual(place);
  });
});

function renderMenu(nodes: MenuNode[]) {
  const state = reactive({ open: true });
  const onClose = vi.fn(() => {
    state.open = false;
  });
  const Host = defineComponent({
    setup: () => () => h(BackgroundMenu, { open: state.open, x: 10, y: 10, nodes, onClose }),
  });
  render(Host);
  return { state, onClose };
}

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the background menu', () => {
  it('ignores the opening press, closes on the next press outside', async () => {
    const { onClose } = renderMenu([{ id: 'a', label: 'Add' }]);
    window.dispatchEvent(new Event('pointerdown'));
    expect(onClose).not.toHaveBeenCalled();
    await nextTurn();
    await fireEvent.pointerDown(screen.getByRole('menu'));
    expect(onClose).not.toHaveBeenCalled();
    window.dispatchEvent(new Event('pointerdown'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('Escape closes it before any window key listener sees it', async () => {
    const seen = vi.fn();
    window.addEventListener('keydown', seen);
    try {
      const { onClose } = renderMenu([{ id: 'a', label: 'Add' }]);
      await nextTurn();
      await fireEvent.keyDown(document.body, { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(seen).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener('keydown', seen);
    }
  });

  it('a disabled row and a separator do nothing; an enabled row runs and closes', async () => {
    const off = vi.fn();
    const add = vi.fn();
    const { onClose } = renderMenu([
      { id: 'off', label: 'Off', disabled: true, run: off },
      { id: 'sep', separator: true },
      { id: 'add', label: 'Add', run: add, shortcut: 'N', checked: true },
    ]);
    await fireEvent.click(screen.getByRole('menuitem', { name: /Off/ }));
    await fireEvent.click(screen.getByRole('separator'));
    expect(off).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    const row = screen.getByRole('menuitem', { name: /Add/ });
    expect(row.querySelector('.mi-shortcut')?.textContent).toBe('N');
    await fireEvent.click(row);
    expect(add).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('focuses the first enabled row and moves with the arrow keys', async () => {
    renderMenu([
      { id: 'off', label: 'Off', disabled: true },
      { id: 'a', label: 'First' },
      { id: 'b', label: 'Second' },
    ]);
    await waitFor(() => expect(document.activeElement?.textContent).toContain('First'));
    await fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toContain('Second');
    await fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toContain('First');
    await fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toContain('Second');
  });
});

describe('the opener slot', () => {
  it('keeps the later list’s opener when an earlier list goes', () => {
    const first = vi.fn();
    const second = vi.fn();
    const releaseFirst = registerBackgroundMenuOpener(first);
    const releaseSecond = registerBackgroundMenuOpener(second);
    releaseFirst();
    const event = new MouseEvent('contextmenu');
    expect(openBackgroundMenu(event)).toBe(true);
    expect(second).toHaveBeenCalledWith(event);
    expect(first).not.toHaveBeenCalled();
    releaseSecond();
    expect(openBackgroundMenu(event)).toBe(false);
  });
});
