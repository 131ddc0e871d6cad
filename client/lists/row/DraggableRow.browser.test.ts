import { afterEach, describe, expect, it } from 'vitest';
import { commands } from 'vitest/browser';
import { defineComponent, h, shallowRef } from 'vue';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import type { RowDrop } from '../dnd/dropRules';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';
import DraggableRow from './DraggableRow.vue';

afterEach(async () => {
  await commands.testMouse('up');
  cleanup();
  resetListPage();
});

function mountRows(groups = ['inbox', 'inbox', 'inbox', 'anytime']) {
  const drops = shallowRef<RowDrop[]>([]);
  const Host = defineComponent({
    setup: () => () =>
      h(
        'div',
        { style: 'width: 600px; margin: 40px; display: flex; flex-direction: column; gap: 4px' },
        groups.map((group, index) =>
          h(
            DraggableRow,
            {
              id: `r${index + 1}`,
              group,
              onReorder: (drop: RowDrop) => (drops.value = [...drops.value, drop]),
            },
            () =>
              h(
                'div',
                {
                  role: 'listitem',
                  'aria-label': `Row ${index + 1}`,
                  style:
                    'height: 40px; padding: 0 12px; display: flex; align-items: center; color: var(--color-text)',
                },
                `Row ${index + 1}`,
              ),
          ),
        ),
      ),
  });
  render(Host);
  return { drops };
}

const wrapperOf = (name: string) => screen.getByRole('listitem', { name }).parentElement as HTMLElement;
const box = (element: Element) => element.getBoundingClientRect();
const line = () => document.querySelector<HTMLElement>('[data-drop-line]');

async function lift(name: string) {
  const start = box(wrapperOf(name));
  await commands.testMouse('down', start.left + 100, start.top + 20);
  await commands.testMouse('move', start.left + 110, start.top + 24, 4);
}

describe('dragging a row with the mouse', () => {
  it.each(LIST_THEMES)(
    'draws the insertion line at the nearer edge and reports the drop (%s)',
    async (theme) => {
      await paintListPage(theme);
      const { drops } = mountRows();
      await lift('Row 3');
      await waitFor(() => expect(getComputedStyle(wrapperOf('Row 3')).opacity).toBe('0.4'));

      const first = box(wrapperOf('Row 1'));
      await commands.testMouse('move', first.left + 200, first.top + 6, 6);
      await waitFor(() => expect(box(line()!).top).toBeCloseTo(first.top - 1, 0));
      const drawn = box(line()!);
      expect(drawn.height).toBeCloseTo(2, 0);
      expect(drawn.left).toBeCloseTo(first.left + 8, 0);
      expect(drawn.right).toBeCloseTo(first.right - 8, 0);
      expect(drawn.top).toBeCloseTo(first.top - 1, 0);
      const dot = getComputedStyle(line()!, '::before');
      expect([dot.width, dot.height]).toEqual(['6px', '6px']);

      await commands.testMouse('move', first.left + 200, first.bottom - 6, 4);
      await waitFor(() => expect(box(line()!).bottom).toBeCloseTo(first.bottom + 1, 0));

      await commands.testMouse('move', first.left + 200, first.top + 6, 4);
      await waitFor(() => expect(box(line()!).top).toBeCloseTo(first.top - 1, 0));
      await commands.testMouse('up');
      await waitFor(() => expect(drops.value).toEqual([{ sourceId: 'r3', targetId: 'r1', edge: 'top' }]));
      expect(line()).toBeNull();
      await waitFor(() => expect(getComputedStyle(wrapperOf('Row 3')).opacity).toBe('1'));

      // A screenshot ends the browser's drag, so it is taken last, over a second drag.
      await lift('Row 3');
      await commands.testMouse('move', first.left + 200, first.bottom - 8, 6);
      await waitFor(() => expect(line()).not.toBeNull());
      await listScreenshot(`drag-line-${theme}`);
    },
  );

  it('hides the line when the row leaves, and shows none over itself or another group', async () => {
    await paintListPage('light');
    const { drops } = mountRows();
    await lift('Row 2');
    const first = box(wrapperOf('Row 1'));
    await commands.testMouse('move', first.left + 200, first.top + 10, 4);
    await waitFor(() => expect(line()).not.toBeNull());
    const own = box(wrapperOf('Row 2'));
    await commands.testMouse('move', own.left + 200, own.top + 10, 4);
    await waitFor(() => expect(line()).toBeNull());
    const other = box(wrapperOf('Row 4'));
    await commands.testMouse('move', other.left + 200, other.top + 10, 4);
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(line()).toBeNull();
    await commands.testMouse('up');
    expect(drops.value).toEqual([]);
  });
});
