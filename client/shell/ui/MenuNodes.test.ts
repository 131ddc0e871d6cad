// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { cleanup, fireEvent, render, screen } from '@testing-library/vue';
import { PhStar } from '@phosphor-icons/vue';
import AppMenu from './AppMenu.vue';
import type { MenuNode } from './menuNode';
import MenuNodes from './MenuNodes.vue';

afterEach(cleanup);

function renderNodes(nodes: MenuNode[]) {
  const Host = defineComponent({
    setup: () => () =>
      h(
        AppMenu,
        { open: true },
        {
          trigger: () => h('button', { type: 'button' }, 'Open'),
          default: () => h(MenuNodes, { nodes, kind: 'dropdown' }),
        },
      ),
  });
  render(Host);
}

describe('MenuNodes', () => {
  it('draws rows, separators and a submenu trigger with the menu classes', async () => {
    const run = vi.fn();
    renderNodes([
      { id: 'top', label: 'Top', dot: 'red', shortcut: 'T', checked: true, run },
      { id: 'sep', separator: true },
      { id: 'bad', label: 'Delete', danger: true },
      { id: 'pri', label: 'Priority', children: [{ id: 'c', label: 'High', dot: 'orange' }] },
    ]);
    const top = await screen.findByRole('menuitem', { name: /Top/ });
    expect(top.classList.contains('cvn-menu-item')).toBe(true);
    expect(top.querySelector('.mi-shortcut')?.textContent).toBe('T');
    expect(top.querySelector('.mi-right-icon')).not.toBeNull();
    // A top-level dot without an icon is not drawn.
    expect(top.querySelector('.mi-icon')).toBeNull();
    expect(document.querySelector('.cvn-menu-sep')).not.toBeNull();
    expect(screen.getByRole('menuitem', { name: /Delete/ }).classList.contains('danger')).toBe(true);
    const trigger = screen.getByRole('menuitem', { name: /Priority/ });
    expect(trigger.classList.contains('cvn-menu-item')).toBe(true);
    expect(trigger.querySelector('.mi-right')?.textContent).toBe('›');
    await fireEvent.click(top);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('a child’s dot without an icon becomes a coloured ●, with its icon drawn at 14 px otherwise', async () => {
    renderNodes([
      {
        id: 'pri',
        label: 'Priority',
        children: [
          { id: 'dot', label: 'High', dot: 'rgb(255, 0, 0)' },
          { id: 'icon', label: 'Starred', icon: PhStar, dot: 'rgb(0, 0, 255)' },
          { id: 'deep', label: 'Deeper', children: [{ id: 'gone', label: 'Gone' }] },
        ],
      },
    ]);
    await fireEvent.keyDown(await screen.findByRole('menuitem', { name: /Priority/ }), { key: 'ArrowRight' });
    const high = await screen.findByRole('menuitem', { name: /High/ });
    const dot = high.querySelector<HTMLElement>('.mi-icon');
    expect(dot?.textContent).toBe('●');
    expect(dot?.style.color).toBe('rgb(255, 0, 0)');
    const starred = screen.getByRole('menuitem', { name: /Starred/ });
    expect(starred.querySelector('svg.mi-icon')?.getAttribute('width')).toBe('14');
    expect(screen.getByRole('menuitem', { name: /Deeper/ }).getAttribute('aria-haspopup')).toBeNull();
    expect(screen.queryByText('Gone')).toBeNull();
  });
});
