/**
 * The rules of a mouse-dragged row: whether it may start, which rows take it, and which edge of the
 * row under the pointer is nearer (top on a tie).
 */
import { attachClosestEdge, extractClosestEdge } from '@atlaskit/pragmatic-drag-and-drop-hitbox/closest-edge';
import type { DropEdge } from './dropRules';
import { itemDragDataOf, type ItemDragPayload } from './itemDragData';

export interface RowDragTarget {
  id: string;
  group: string;
  disabled: boolean;
  reorderDisabled: boolean;
}

/** A drag starts only from an enabled row on a device whose primary pointer is not a finger. */
export function rowDragStarts(disabled: boolean, coarsePointer: boolean): boolean {
  return !disabled && !coarsePointer;
}

/** Whether the target row takes the dragged data: another item row of its own group. */
export function rowAccepts(target: RowDragTarget, data: Record<string | symbol, unknown>): boolean {
  if (target.disabled || target.reorderDisabled) return false;
  const payload = itemDragDataOf(data);
  return payload?.kind === 'item' && payload.group === target.group && payload.id !== target.id;
}

export function rowDragPayload(id: string, group: string, scopeId?: string): ItemDragPayload {
  return scopeId ? { kind: 'item', id, group, scopeId } : { kind: 'item', id, group };
}

const EDGES: DropEdge[] = ['top', 'bottom'];

/** The target's data with the nearer edge to the pointer attached. */
export function withNearerEdge(
  data: Record<string | symbol, unknown>,
  element: Element,
  input: { clientX: number; clientY: number },
): Record<string | symbol, unknown> {
  return attachClosestEdge(data, { element, input: input as never, allowedEdges: EDGES });
}

export function nearerEdgeOf(data: Record<string | symbol, unknown>): DropEdge | null {
  const edge = extractClosestEdge(data);
  return edge === 'top' || edge === 'bottom' ? edge : null;
}
