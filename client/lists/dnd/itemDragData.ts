/** The data every drag of a row, card, project or area carries, told apart by `kind`. */

export interface ItemDragPayload {
  kind: 'item';
  id: string;
  /** Rows accept only rows of their own group. */
  group: string;
  /** Present only for rows of a shared workspace list. */
  scopeId?: string;
}

export interface CardDragPayload {
  kind: 'card';
  /** The view id of the list that shows the board. */
  board: string;
  id: string;
}

export interface ProjectDragPayload {
  kind: 'project';
  id: string;
  parentId: string | null;
}

export interface AreaDragPayload {
  kind: 'area';
  id: string;
  parentId: string | null;
}

export type ItemDragData = ItemDragPayload | CardDragPayload | ProjectDragPayload | AreaDragPayload;

const KINDS: ReadonlySet<unknown> = new Set(['item', 'card', 'project', 'area']);

/** The payload in a toolkit drag's data, or null for a drag this client did not start. */
export function itemDragDataOf(data: Record<string | symbol, unknown>): ItemDragData | null {
  return KINDS.has(data.kind) && typeof data.id === 'string' ? (data as unknown as ItemDragData) : null;
}
