/**
 * The list frame laid out as a board: each column's label and colour, the column a card stands
 * in, a card moved or reordered, and a column's "+".
 */
import type { ComputedRef } from 'vue';
import type { Item } from '@core';
import { itemTypeOf, PRIORITY_COLORS } from '@editing';
import type { TextFunction } from '@i18n';
import type { AddContext } from '@shell';
import type { BoardColumnMeta } from '../board/BoardView.vue';
import { applyBoardDrop, stateKindOf, type BoardDrop } from '../board/boardMoves';
import { listGroupKey } from '../listView/applyListView';
import type { ListGroupBy } from '../listView/types';
import type { ItemListOps } from '../selection/itemListOps';
import { addIntoGroup } from './addInto';
import type { ShownGroups } from './groups';

export interface ListBoardSources {
  t: TextFunction;
  shown: ComputedRef<ShownGroups<Item>>;
  groupBy: () => ListGroupBy;
  labelOf(key: string): string;
  sectionIds(): ReadonlySet<string>;
  ops(): ItemListOps;
  projectArea(id: string): string | null;
  statusWorkflowId(): string | null;
  addContext(): AddContext | undefined;
  reorder?: (id: string, before: string | null, after: string | null) => unknown;
  moveToSection?: (id: string, headingId: string | null, order?: string) => unknown;
  openQuickAdd(context: AddContext): void;
  /** A card held on a touch screen opens its item's sheet. */
  openSheet(id: string): void;
}

export function useListBoard(sources: ListBoardSources) {
  const headingMode = () => sources.shown.value.headingMode;
  const boardGroupBy = (): ListGroupBy => (headingMode() ? 'heading' : sources.groupBy());

  function columnMeta(key: string): BoardColumnMeta {
    const label = sources.labelOf(key);
    switch (sources.groupBy()) {
      case 'status': {
        const kind = stateKindOf(sources.statusWorkflowId(), key) ?? 'open';
        const color =
          kind === 'done'
            ? 'var(--tint-state-done)'
            : kind === 'active'
              ? 'var(--accent)'
              : 'var(--tint-state-open)';
        return { label, color, kind };
      }
      case 'priority':
        return {
          label,
          color: key
            ? (PRIORITY_COLORS[key as keyof typeof PRIORITY_COLORS] ?? 'var(--accent)')
            : 'var(--tint-state-open)',
        };
      case 'type':
        return { label, color: itemTypeOf(key)?.color ?? 'var(--accent)' };
      case 'heading':
        return { label, color: key ? 'var(--accent)' : 'var(--tint-state-open)' };
      default:
        return { label, color: 'var(--accent)' };
    }
  }
  const customHead = () => (headingMode() ? (key: string) => key !== '' : null);
  const keyOf = (item: Item) =>
    headingMode()
      ? item.headingId && sources.sectionIds().has(item.headingId)
        ? item.headingId
        : ''
      : listGroupKey(item, sources.groupBy());
  function onDrop(drop: BoardDrop) {
    void applyBoardDrop(
      {
        groupBy: boardGroupBy(),
        columns: sources.shown.value.groups,
        ops: sources.ops(),
        t: sources.t,
        keyOf,
        projectArea: sources.projectArea,
        statusWorkflowId: sources.statusWorkflowId(),
        reorder: sources.reorder,
        moveToSection: sources.moveToSection,
      },
      drop,
    );
  }
  function addIntoColumn(key: string) {
    sources.openQuickAdd(addIntoGroup(sources.addContext(), boardGroupBy(), key, sources.projectArea));
  }
  return { columnMeta, customHead, onDrop, addIntoColumn, openSheet: sources.openSheet };
}
