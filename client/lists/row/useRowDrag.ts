/**
 * A row that the mouse can drag and that takes rows of its own group: while one hovers, `edge` says
 * which side it would land on (`shownEdge`). Reports the drop; the list decides what changes. The registrations
 * wait until a pointer or a drag first reaches the row.
 */
import { shallowRef, type Ref } from 'vue';
import { dropTargetForElements } from '@atlaskit/pragmatic-drag-and-drop/element/adapter';
import { isCoarsePointer } from '@shell';
import type { DropEdge, RowDrop } from '../dnd/dropRules';
import { itemDragDataOf } from '../dnd/itemDragData';
import { nearerEdgeOf, rowAccepts, rowDragPayload, rowDragStarts, withNearerEdge } from '../dnd/rowDrag';
import { useDragSource } from '../dnd/useDragSource';

export interface RowDragOptions {
  id: () => string;
  group: () => string;
  scopeId: () => string | undefined;
  /** The title the compact drag image shows. */
  title: () => string;
  /**
   * No drags from or onto the row while this answers true. Read when a drag starts or passes, so a
   * list that switches all its rows off at once (for a selection) redraws none of them.
   */
  off: () => boolean;
  reorderDisabled: () => boolean;
  onReorder: (drop: RowDrop) => void;
}

export function useRowDrag(
  element: Readonly<Ref<HTMLElement | null>>,
  options: RowDragOptions,
): { dragging: Readonly<Ref<boolean>>; shownEdge: () => DropEdge | null } {
  const edge = shallowRef<DropEdge | null>(null);
  const { dragging } = useDragSource(element, {
    whenUsed: true,
    previewTitle: options.title,
    data: () => ({ ...rowDragPayload(options.id(), options.group(), options.scopeId()) }),
    disabled: () => !rowDragStarts(options.off(), isCoarsePointer),
    also: (el) =>
      dropTargetForElements({
        element: el,
        canDrop: ({ source }) =>
          rowAccepts(
            {
              id: options.id(),
              group: options.group(),
              disabled: options.off(),
              reorderDisabled: options.reorderDisabled(),
            },
            source.data,
          ),
        getData: ({ input, element: target }) => withNearerEdge({ id: options.id() }, target, input),
        onDragEnter: ({ self }) => (edge.value = nearerEdgeOf(self.data)),
        onDrag: ({ self }) => {
          const next = nearerEdgeOf(self.data);
          if (next !== edge.value) edge.value = next;
        },
        onDragLeave: () => (edge.value = null),
        onDrop: ({ source, self }) => {
          edge.value = null;
          const payload = itemDragDataOf(source.data);
          const at = nearerEdgeOf(self.data);
          if (payload?.kind === 'item' && at)
            options.onReorder({ sourceId: String(payload.id), targetId: options.id(), edge: at });
        },
      }),
  });
  // The line goes as soon as the row stops taking drops, without a watcher per row.
  const shownEdge = () => (options.reorderDisabled() ? null : edge.value);
  return { dragging, shownEdge };
}
