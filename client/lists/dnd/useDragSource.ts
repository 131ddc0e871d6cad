/**
 * Makes an element a mouse drag source while it is mounted, with whatever else the caller registers
 * on the same element (its drop target), all removed together before the element goes. Nothing is
 * registered on a device whose primary pointer is a finger.
 */
import { onBeforeUnmount, onMounted, readonly, shallowRef, type Ref } from 'vue';
import { combine } from '@atlaskit/pragmatic-drag-and-drop/combine';
import { draggable } from '@atlaskit/pragmatic-drag-and-drop/element/adapter';
import { isCoarsePointer } from '@shell';
import { showCompactDragPreview } from './dragPreview';
import { registerOnFirstUse } from './wakeOnUse';

export interface DragSourceOptions {
  /** The drag data, read when a drag starts. */
  data(): Record<string, unknown>;
  /** No drag starts while this answers true. */
  disabled?(): boolean;
  /** Further registrations on the same element; their clean-up runs with the source's. */
  also?(element: HTMLElement): () => void;
  /** Register only once a pointer or a drag first reaches the element (lists of many rows). */
  whenUsed?: boolean;
  /** The title of a compact drag image; without it the browser draws a copy of the element. */
  previewTitle?(): string;
}

export function useDragSource(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  options: DragSourceOptions,
): { dragging: Readonly<Ref<boolean>> } {
  const dragging = shallowRef(false);
  let cleanup: (() => void) | null = null;
  function register(el: HTMLElement) {
    const source = draggable({
      element: el,
      canDrag: () => !options.disabled?.(),
      getInitialData: () => options.data(),
      onGenerateDragPreview: ({ nativeSetDragImage }) => {
        if (options.previewTitle) showCompactDragPreview(nativeSetDragImage, options.previewTitle());
      },
      onDragStart: () => (dragging.value = true),
      onDrop: () => (dragging.value = false),
    });
    cleanup = options.also ? combine(source, options.also(el)) : source;
  }
  onMounted(() => {
    const el = element.value;
    if (!el || isCoarsePointer) return;
    if (options.whenUsed) cleanup = registerOnFirstUse(el, () => register(el));
    else register(el);
  });
  onBeforeUnmount(() => {
    cleanup?.();
    cleanup = null;
    dragging.value = false;
  });
  return { dragging: readonly(dragging) };
}
