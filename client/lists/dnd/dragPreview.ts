/**
 * The image a mouse-dragged row shows under the pointer: the row's title in a small card set beside
 * the pointer, so the row or the sidebar entry it is over and the insertion line stay in sight.
 */
import { pointerOutsideOfPreview } from '@atlaskit/pragmatic-drag-and-drop/element/pointer-outside-of-preview';
import { setCustomNativeDragPreview } from '@atlaskit/pragmatic-drag-and-drop/element/set-custom-native-drag-preview';

export type NativeSetDragImage = DataTransfer['setDragImage'] | null;

export const DRAG_PREVIEW_CLASS = 'row-drag-preview';

export function showCompactDragPreview(nativeSetDragImage: NativeSetDragImage, title: string): void {
  setCustomNativeDragPreview({
    nativeSetDragImage,
    getOffset: pointerOutsideOfPreview({ x: '12px', y: '8px' }),
    render: ({ container }) => {
      const card = document.createElement('div');
      card.className = DRAG_PREVIEW_CLASS;
      card.textContent = title;
      container.append(card);
    },
  });
}
