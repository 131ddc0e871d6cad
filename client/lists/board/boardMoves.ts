/**
 * What a card dropped on a board changes: the field the board is grouped by and a new order key,
 * one write through the list's operations. A move into another column offers an undo while it is
 * still the latest action; any failure is reported.
 */
import { normalizeWorkflowId, orderKeyForPlacement, workflowRegistry, type Item } from '@core';
import type { TextFunction } from '@i18n';
import { showToast } from '@shell';
import type { DropEdge } from '../dnd/dropRules';
import type { ListGroupBy } from '../listView/types';
import type { ItemListOps } from '../selection/itemListOps';

export interface BoardColumnCards {
  key: string;
  items: readonly Item[];
}

export interface BoardMoveContext {
  groupBy: ListGroupBy;
  columns: readonly BoardColumnCards[];
  ops: ItemListOps;
  t: TextFunction;
  /** The card's column key: its heading section on heading boards, else its group key. */
  keyOf(item: Item): string;
  /** The area of a project, for moves into a project column. */
  projectArea(projectId: string): string | null;
  statusWorkflowId?: string | null;
  /** The list's reorder: a key strictly between two neighbours (either may be none). */
  reorder?(id: string, before: string | null, after: string | null): unknown;
  moveToSection?(id: string, headingId: string | null, order?: string): unknown;
}

export type BoardDrop =
  | { kind: 'move'; sourceId: string; toKey: string }
  | { kind: 'reorder'; sourceId: string; toKey: string; targetId: string; edge: DropEdge };

export function stateKindOf(workflowId: string | null | undefined, stateId: string): string | undefined {
  return workflowRegistry.get(normalizeWorkflowId(workflowId))?.states.find((state) => state.id === stateId)
    ?.kind;
}

/** The write that puts the card into the column's group with the order key. */
async function moveToColumn(
  context: BoardMoveContext,
  item: Item,
  key: string,
  order: string,
): Promise<void> {
  const { ops } = context;
  switch (context.groupBy) {
    case 'heading':
      await context.moveToSection?.(item.id, key || null, order);
      return;
    case 'type':
      await ops.update(item.id, { type: key, order });
      return;
    case 'priority':
      await ops.update(item.id, { priority: key || undefined, order });
      return;
    case 'project':
      await ops.update(item.id, {
        projectId: key || null,
        areaId: key ? context.projectArea(key) : null,
        order,
      });
      return;
    case 'area':
      await ops.update(item.id, { areaId: key || null, order });
      return;
    case 'status':
      if (stateKindOf(context.statusWorkflowId, key) === 'done') await ops.complete(item.id, order);
      else await ops.update(item.id, { state: key, completedAt: undefined, order });
      return;
    default:
      return;
  }
}

function movedToast({ ops, t }: BoardMoveContext): void {
  const order = ops.historyOrder();
  showToast(t('itemMenu.movedToast'), {
    label: t('command.undo'),
    run: () => {
      if (ops.historyOrder() === order) void ops.undo();
      else showToast(t('planning.undoExpired'));
    },
  });
}

/** Runs a card drop; answers whether anything was written. */
export async function applyBoardDrop(context: BoardMoveContext, drop: BoardDrop): Promise<boolean> {
  const item = context.ops.byId(drop.sourceId);
  const column = context.columns.find((candidate) => candidate.key === drop.toKey);
  if (!item || !column) return false;
  const others = column.items.filter((card) => card.id !== item.id);
  let previous: string | null = others.at(-1)?.order ?? null;
  let next: string | null = null;
  if (drop.kind === 'reorder') {
    const index = others.findIndex((card) => card.id === drop.targetId);
    if (index < 0) return false;
    const at = index + (drop.edge === 'bottom' ? 1 : 0);
    previous = others[at - 1]?.order ?? null;
    next = others[at]?.order ?? null;
  }
  try {
    if (context.keyOf(item) !== column.key) {
      await moveToColumn(context, item, column.key, orderKeyForPlacement(previous, next));
      if (drop.kind === 'move') movedToast(context);
    } else if (context.reorder) {
      await context.reorder(item.id, previous, next);
    } else {
      await context.ops.update(item.id, { order: orderKeyForPlacement(previous, next) });
    }
    return true;
  } catch {
    showToast(context.t('planning.moveFailed'));
    return false;
  }
}
