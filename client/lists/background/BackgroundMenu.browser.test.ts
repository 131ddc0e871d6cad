import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { defineComponent, h } from 'vue';
import type { MenuNode } from '@ui';
import BackgroundMenu from './BackgroundMenu.vue';
import { useBackgroundMenu } from './useBackgroundMenu';

const NODES: MenuNode[] = [
  { id: 'add', label: 'New task', shortcut: 'N' },
  { id: 'dump', label: 'Brain dump' },
];

afterEach(cleanup);

describe('the background menu in the browser', () => {
  it('opens at a right-click with the first row focused and gives the focus back on Escape', async () => {
    const Host = defineComponent({
      setup() {
        const menu = useBackgroundMenu();
        return () => [
          h(
            'div',
            {
              'aria-label': 'List background',
              tabindex: 0,
              style: 'width: 400px; height: 300px',
              onContextmenu: (event: MouseEvent) => {
                event.preventDefault();
                menu.openAt(event);
              },
            },
            'Background',
          ),
          h(BackgroundMenu, { open: menu.open, x: menu.x, y: menu.y, nodes: NODES, onClose: menu.close }),
        ];
      },
    });
    render(Host);
    const area = screen.getByLabelText('List background');
    area.focus();
    await userEvent.click(area, { button: 'right', position: { x: 50, y: 60 } });
    const menu = await screen.findByRole('menu');
    await waitFor(() =>
      expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: /New task/ })),
    );
    // Measured once its opening scale has ended.
    await Promise.all(menu.getAnimations().map((animation) => animation.finished));
    const box = menu.getBoundingClientRect();
    const areaBox = area.getBoundingClientRect();
    // At the pointer, give or take the pointer's sub-pixel position.
    expect(Math.abs(box.left - areaBox.left - 50)).toBeLessThanOrEqual(1);
    expect(Math.abs(box.top - areaBox.top - 60)).toBeLessThanOrEqual(1);
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: /Brain dump/ }));
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(document.activeElement).toBe(area);
  });
});
