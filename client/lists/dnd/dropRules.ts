/**
 * What a row dropped on another row changes in an item list: a new order key between the two
 * neighbours at the drop point, or a move under another heading. One rule serves the mouse, touch
 * and the keyboard.
 */
import { orderKeyForPlacement } from '@core';

export type DropEdge = 'top' | 'bottom';

export interface OrderedRow {
  id: string;
  order: string;
  headingId?: string | null;
}

export interface RowDrop {
  sourceId: string;
  targetId: string;
  edge: DropEdge;
}

export interface DropOperations {
  reorder?: (id: string, before: string | null, after: string | null) => unknown;
  moveToSection?: (id: string, headingId: string | null, order?: string) => unknown;
}

export interface DropLayout {
  /** Rows of the shown group holding the target, in shown order (place groups and heading sections). */
  groupRows: readonly OrderedRow[];
  /** Every item of the view, filtered ones included; used when the list is not split by place or heading. */
  allRows: readonly OrderedRow[];
  /** Place grouping or heading sections: neighbours come from the shown group only. */
  byGroup: boolean;
  /** Heading sections shown: the ids of the list's headings. */
  sectionIds?: ReadonlySet<string>;
  /** The source row (it may sit in another group than the target). */
  source: OrderedRow | undefined;
}

/** A row's section: its heading when that is one of the list's headings, else the section without. */
export function sectionOf(row: Pick<OrderedRow, 'headingId'>, sectionIds: ReadonlySet<string>): string {
  return row.headingId && sectionIds.has(row.headingId) ? row.headingId : '';
}

function byOrderKey(rows: readonly OrderedRow[]): OrderedRow[] {
  return [...rows].sort((a, b) => (a.order < b.order ? -1 : a.order > b.order ? 1 : 0));
}

/** The neighbours' keys at a drop point, or null when the target is gone. */
export function dropNeighbours(
  drop: RowDrop,
  layout: Pick<DropLayout, 'groupRows' | 'allRows' | 'byGroup'>,
): { before: string | null; after: string | null } | null {
  const candidates = (layout.byGroup ? [...layout.groupRows] : byOrderKey(layout.allRows)).filter(
    (row) => row.id !== drop.sourceId,
  );
  const targetIndex = candidates.findIndex((row) => row.id === drop.targetId);
  if (targetIndex < 0) return null;
  const index = targetIndex + (drop.edge === 'bottom' ? 1 : 0);
  return { before: candidates[index - 1]?.order ?? null, after: candidates[index]?.order ?? null };
}

/** Applies the row drop rule; answers whether anything was written. */
export async function applyRowDrop(drop: RowDrop, layout: DropLayout, ops: DropOperations): Promise<boolean> {
  if (!ops.reorder || drop.sourceId === drop.targetId) return false;
  const neighbours = dropNeighbours(drop, layout);
  if (!neighbours) return false;
  const { sectionIds, source } = layout;
  const target = layout.groupRows.find((row) => row.id === drop.targetId);
  if (sectionIds && ops.moveToSection && source && target) {
    const targetSection = sectionOf(target, sectionIds);
    if (sectionOf(source, sectionIds) !== targetSection) {
      const key = orderKeyForPlacement(neighbours.before, neighbours.after);
      await ops.moveToSection(source.id, targetSection || null, key);
      return true;
    }
  }
  await ops.reorder(drop.sourceId, neighbours.before, neighbours.after);
  return true;
}

/** A row dropped on a section header joins that section and keeps its order key. */
export async function applySectionDrop(
  source: Pick<OrderedRow, 'id' | 'headingId'> | undefined,
  sectionKey: string,
  sectionIds: ReadonlySet<string>,
  ops: DropOperations,
): Promise<boolean> {
  if (!ops.moveToSection || !source || sectionOf(source, sectionIds) === sectionKey) return false;
  await ops.moveToSection(source.id, sectionKey || null);
  return true;
}

/**
 * The keyboard move: past the neighbour above or below inside the shown group, never across a group
 * edge. Null when there is no such neighbour.
 */
export function keyboardDrop(
  groupRows: readonly OrderedRow[],
  id: string,
  direction: 'up' | 'down',
): RowDrop | null {
  const index = groupRows.findIndex((row) => row.id === id);
  if (index < 0) return null;
  const neighbour = groupRows[direction === 'up' ? index - 1 : index + 1];
  return neighbour
    ? { sourceId: id, targetId: neighbour.id, edge: direction === 'up' ? 'top' : 'bottom' }
    : null;
}
