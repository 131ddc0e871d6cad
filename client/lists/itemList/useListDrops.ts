/**
 * How rows move in a list frame: a row dropped on another (mouse, finger or keyboard), a row dropped
 * on a section, and Ctrl/Cmd+Arrow moving the focused row within its group. Failures go to the log.
 */
import { nextTick, type Ref } from 'vue';
import type { Item } from '@core';
import { debugLog } from '@sync';
import {
  applyRowDrop,
  applySectionDrop,
  keyboardDrop,
  type OrderedRow,
  type RowDrop,
} from '../dnd/dropRules';
import type { ListGroup } from '../listView/types';

export interface ListDropSources {
  items(): readonly Item[];
  groups(): readonly ListGroup<Item>[];
  canReorder(): boolean;
  /** Whether rows move within their group (a place or a section) rather than the whole list. */
  byGroup(): boolean;
  /** Whether the list is laid out in its sections (a project's headings). */
  inSections(): boolean;
  sectionIds(): ReadonlySet<string>;
  reorder?: (id: string, before: string | null, after: string | null) => unknown;
  moveToSection?: (id: string, headingId: string | null, order?: string) => unknown;
  body: Ref<HTMLElement | null>;
}

export function logDropFailure(error: unknown): void {
  debugLog('general', 'error', 'list drop failed', {
    message: error instanceof Error ? error.message : String(error),
  });
}

const orderedRow = (item: Item): OrderedRow => ({
  id: item.id,
  order: item.order,
  headingId: item.headingId,
});

export function useListDrops(sources: ListDropSources) {
  const groupOf = (id: string) =>
    sources.groups().find((group) => group.items.some((item) => item.id === id));
  const writes = () => ({ reorder: sources.reorder, moveToSection: sources.moveToSection });

  /** A row dropped on another row, from the mouse, a finger or the keyboard. */
  async function applyDrop(drop: RowDrop) {
    if (!sources.canReorder()) return;
    const group = groupOf(drop.targetId);
    if (!group) return;
    const source = sources.items().find((item) => item.id === drop.sourceId);
    try {
      await applyRowDrop(
        drop,
        {
          groupRows: group.items.map(orderedRow),
          allRows: sources.items().map(orderedRow),
          byGroup: sources.byGroup(),
          sectionIds: sources.inSections() ? sources.sectionIds() : undefined,
          source: source && orderedRow(source),
        },
        writes(),
      );
    } catch (error) {
      logDropFailure(error);
    }
  }

  async function onBodyKeydown(event: KeyboardEvent) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    if (!sources.canReorder()) return;
    const cell = (event.target as Element | null)?.closest<HTMLElement>('[data-rid]');
    const id = cell?.dataset.rid;
    if (!id) return;
    const group = groupOf(id);
    if (!group) return;
    const drop = keyboardDrop(group.items.map(orderedRow), id, event.key === 'ArrowUp' ? 'up' : 'down');
    if (!drop) return;
    event.preventDefault();
    await applyDrop(drop);
    await nextTick();
    requestAnimationFrame(() => {
      const moved = sources.body.value?.querySelector<HTMLElement>(`[data-rid="${CSS.escape(id)}"]`);
      const target = moved?.querySelector<HTMLElement>('.row[tabindex]') ?? moved;
      target?.focus({ preventScroll: false });
    });
  }

  function dropIntoSection(itemId: string, key: string) {
    const source = sources.items().find((item) => item.id === itemId);
    void Promise.resolve()
      .then(() => applySectionDrop(source && orderedRow(source), key, sources.sectionIds(), writes()))
      .catch(logDropFailure);
  }

  return { applyDrop, onBodyKeydown, dropIntoSection };
}
