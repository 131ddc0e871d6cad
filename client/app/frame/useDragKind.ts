/**
 * The kind of the drag under way anywhere in the page ("item", "card", "project", "area"; the
 * empty text for a drag without one), null at rest. One monitor serves every user: the first user
 * starts it and the last one stops it.
 */
import { getCurrentScope, onScopeDispose, readonly, shallowRef, type Ref } from 'vue';
import { monitorForElements } from '@atlaskit/pragmatic-drag-and-drop/element/adapter';

const dragKind = shallowRef<string | null>(null);
let users = 0;
let stopMonitor: (() => void) | null = null;

function start(): void {
  stopMonitor = monitorForElements({
    onDragStart: ({ source }) => {
      dragKind.value = typeof source.data.kind === 'string' ? source.data.kind : '';
    },
    onDrop: () => {
      dragKind.value = null;
    },
  });
}

function release(): void {
  users -= 1;
  if (users > 0) return;
  stopMonitor?.();
  stopMonitor = null;
  dragKind.value = null;
}

export function useDragKind(): { dragKind: Readonly<Ref<string | null>> } {
  users += 1;
  if (users === 1) start();
  if (getCurrentScope()) onScopeDispose(release);
  return { dragKind: readonly(dragKind) };
}
