/**
 * Registers an element of the sidebar as a drop target for the client's drag payloads while it is
 * shown: `canDrop` decides on the payload, `over` is true while an accepted drag is over the
 * element, and `onDrop` receives the payload. The registration follows the element, which may
 * appear after the component mounted or be replaced.
 */
import { shallowRef, type Ref } from 'vue';
import { dropTargetForElements } from '@atlaskit/pragmatic-drag-and-drop/element/adapter';
import { itemDragDataOf, useElementRegistration, type ItemDragData } from '@lists';

export interface SidebarDropTargetOptions {
  canDrop(payload: ItemDragData): boolean;
  onDrop(payload: ItemDragData): void;
}

export function useSidebarDropTarget(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  options: SidebarDropTargetOptions,
): { over: Readonly<Ref<boolean>> } {
  const over = shallowRef(false);
  useElementRegistration(element, (target) => {
    const stop = dropTargetForElements({
      element: target,
      canDrop: ({ source }) => {
        const payload = itemDragDataOf(source.data);
        return payload !== null && options.canDrop(payload);
      },
      onDragEnter: () => (over.value = true),
      onDragLeave: () => (over.value = false),
      onDrop: ({ source }) => {
        over.value = false;
        const payload = itemDragDataOf(source.data);
        if (payload) options.onDrop(payload);
      },
    });
    return () => {
      over.value = false;
      stop();
    };
  });
  return { over };
}
