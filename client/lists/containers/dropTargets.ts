/**
 * What a project row and an area row do with what is dropped on them: the zone of the pointer, the
 * order keys of the new neighbours, and the store writes of each drop, awaited one after another.
 * A failed write is never shown; it goes to the debug log with the drop's data. Each mounted row
 * binds them through its drag source and drop target.
 */
import { computed, shallowRef, type Ref } from 'vue';
import { combine } from '@atlaskit/pragmatic-drag-and-drop/combine';
import { draggable, dropTargetForElements } from '@atlaskit/pragmatic-drag-and-drop/element/adapter';
import {
  isDescendant,
  useAreasStore,
  useItemsStore,
  useProjectsStore,
  type Area,
  type Item,
  type Project,
} from '@core';
import { isCoarsePointer } from '@shell';
import { debugLog, type DebugData } from '@sync';
import { itemDragDataOf, type ItemDragData } from '../dnd/itemDragData';
import type { ContainerRef } from './containerKind';
import { useElementRegistration } from '../dnd/useElementRegistration';

export type DropZone = 'before' | 'after' | 'nest';

/** The zone at `y` px from the top of a row `h` px high: thirds of 30/40/30 with nesting, halves without. */
export function zoneOf(y: number, h: number, nestAllowed: boolean): DropZone {
  if (!nestAllowed) return y < h / 2 ? 'before' : 'after';
  if (y < 0.3 * h) return 'before';
  if (y > 0.7 * h) return 'after';
  return 'nest';
}

export interface OrderedSibling {
  id: string;
  order: string;
}

export interface NeighbourKeys {
  before: string | null;
  after: string | null;
}

/** The keys around the place before or after the target, the moved record left out; null without the target. */
export function dropNeighbourKeys(
  siblings: readonly OrderedSibling[],
  movedId: string,
  targetId: string,
  zone: 'before' | 'after',
): NeighbourKeys | null {
  const rest = siblings.filter((sibling) => sibling.id !== movedId);
  const index = rest.findIndex((sibling) => sibling.id === targetId);
  if (index < 0) return null;
  const at = zone === 'after' ? index + 1 : index;
  return { before: rest[at - 1]?.order ?? null, after: rest[at]?.order ?? null };
}

export interface ContainerDropStores {
  items: { update(id: string, patch: Partial<Item>): Promise<unknown> };
  projects: {
    byId: ReadonlyMap<string, Project>;
    byArea(areaId: string | null): readonly Project[];
    children(parentId: string | null): readonly Project[];
    move(id: string, parentId: string | null): Promise<unknown>;
    setArea(id: string, areaId: string | null): Promise<unknown>;
    reorder(id: string, before: string | null, after: string | null): Promise<unknown>;
  };
  areas: {
    byId: ReadonlyMap<string, Area>;
    children(parentId: string | null): readonly Area[];
    move(id: string, parentId: string | null): Promise<unknown>;
    reorder(id: string, before: string | null, after: string | null): Promise<unknown>;
  };
}

export type DropLog = (message: string, data: DebugData) => void;

const logToDebug: DropLog = (message, data) => debugLog('general', 'error', message, data);

/** What a row's drag binding needs from its kind: what it accepts, where it nests, what a drop does. */
export interface ContainerDropRules {
  canDrop(data: ItemDragData): boolean;
  canNest(data: ItemDragData): boolean;
  /** Whether the data is filed into the row rather than placed beside it. */
  files(kind: string): boolean;
  onDrop(data: ItemDragData, zone: DropZone): Promise<void>;
}

const parentOf = (row: { parentId?: string | null }): string | null => row.parentId ?? null;
const areaOf = (row: { areaId?: string | null }): string | null => row.areaId ?? null;

async function guarded(
  message: string,
  data: ItemDragData,
  targetId: string,
  log: DropLog,
  run: () => Promise<void>,
) {
  try {
    await run();
  } catch (error) {
    log(message, { sourceKind: data.kind, targetId, error: String(error) });
  }
}

export function projectDropRules(
  stores: ContainerDropStores,
  target: () => Project,
  log: DropLog = logToDebug,
): ContainerDropRules {
  const { items, projects } = stores;
  async function dropProject(id: string, zone: DropZone) {
    const moved = projects.byId.get(id);
    const onto = target();
    if (!moved) return;
    if (zone === 'nest') {
      await projects.move(moved.id, onto.id);
      return;
    }
    const ontoParent = parentOf(onto);
    if (ontoParent === null) {
      if (areaOf(moved) === areaOf(onto)) {
        if (parentOf(moved) !== null) await projects.move(moved.id, null);
      } else await projects.setArea(moved.id, areaOf(onto));
    } else if (parentOf(moved) !== ontoParent) await projects.move(moved.id, ontoParent);
    const siblings =
      ontoParent === null
        ? projects.byArea(areaOf(onto)).filter((project) => parentOf(project) === null)
        : projects.children(ontoParent);
    const keys = dropNeighbourKeys(siblings, moved.id, onto.id, zone);
    if (keys) await projects.reorder(moved.id, keys.before, keys.after);
  }
  return {
    canDrop: (data) =>
      (data.kind === 'item' && data.scopeId === undefined) ||
      (data.kind === 'project' && data.id !== target().id),
    canNest: (data) => !(data.kind === 'project' && data.id === target().id),
    files: (kind) => kind !== 'project',
    onDrop: (data, zone) =>
      guarded('project drop failed', data, target().id, log, async () => {
        const onto = target();
        if (data.kind === 'item') await items.update(data.id, { projectId: onto.id, areaId: areaOf(onto) });
        else if (data.kind === 'project') await dropProject(data.id, zone);
      }),
  };
}

export function areaDropRules(
  stores: ContainerDropStores,
  target: () => Area,
  log: DropLog = logToDebug,
): ContainerDropRules {
  const { items, projects, areas } = stores;
  /** Whether the target is the dragged area or lies under it. */
  const underDragged = (draggedId: string) => isDescendant(draggedId, target().id, areas.byId);
  async function dropArea(id: string, zone: DropZone) {
    const onto = target();
    if (zone === 'nest') {
      if (!underDragged(id)) await areas.move(id, onto.id);
      return;
    }
    const moved = areas.byId.get(id);
    if (!moved) return;
    const ontoParent = parentOf(onto);
    if (parentOf(moved) !== ontoParent) {
      if (isDescendant(moved.id, ontoParent, areas.byId)) return;
      await areas.move(moved.id, ontoParent);
    }
    const keys = dropNeighbourKeys(areas.children(ontoParent), moved.id, onto.id, zone);
    if (keys) await areas.reorder(moved.id, keys.before, keys.after);
  }
  return {
    canDrop: (data) =>
      (data.kind === 'item' && data.scopeId === undefined) ||
      data.kind === 'project' ||
      (data.kind === 'area' && data.id !== target().id),
    canNest: (data) => !(data.kind === 'area' && underDragged(data.id)),
    files: (kind) => kind !== 'area',
    onDrop: (data, zone) =>
      guarded('area drop failed', data, target().id, log, async () => {
        const onto = target();
        if (data.kind === 'item') await items.update(data.id, { projectId: null, areaId: onto.id });
        else if (data.kind === 'project') {
          const project = projects.byId.get(data.id);
          if (project && areaOf(project) !== onto.id) await projects.setArea(project.id, onto.id);
        } else if (data.kind === 'area') await dropArea(data.id, zone);
      }),
  };
}

export interface ContainerRowDrag {
  dragging: Readonly<Ref<boolean>>;
  zone: Readonly<Ref<DropZone | null>>;
  overKind: Readonly<Ref<string | null>>;
}

export interface ContainerRowDragOptions {
  data: () => ItemDragData;
  canDrop(data: ItemDragData): boolean;
  canNest?(data: ItemDragData): boolean;
  onDrop(data: ItemDragData, zone: DropZone): unknown;
}

/** The zone of a pointer at `clientY` over `element`, nesting allowed or not. */
export function zoneAt(element: Element, clientY: number, nestAllowed: boolean): DropZone {
  const box = element.getBoundingClientRect();
  return zoneOf(clientY - box.top, box.height, nestAllowed);
}

/**
 * Makes a mounted row a drag source (fine pointers only) and a drop target for the client's drag
 * payloads, with the zone under the pointer while something is over it.
 */
export function useContainerRowDrag(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  options: ContainerRowDragOptions,
): ContainerRowDrag {
  const dragging = shallowRef(false);
  const zone = shallowRef<DropZone | null>(null);
  const overKind = shallowRef<string | null>(null);
  const clear = () => {
    zone.value = null;
    overKind.value = null;
  };
  const nestFor = (data: ItemDragData) => options.canNest?.(data) ?? true;
  const track = (source: Record<string | symbol, unknown>, clientY: number) => {
    const data = itemDragDataOf(source);
    if (!data || !element.value) return;
    overKind.value = data.kind;
    zone.value = zoneAt(element.value, clientY, nestFor(data));
  };
  // The row may render later than its owner mounts (inside a lazily loaded menu), and may be replaced.
  useElementRegistration(element, (row) => {
    const parts = [
      dropTargetForElements({
        element: row,
        canDrop: ({ source }) => {
          const data = itemDragDataOf(source.data);
          return data !== null && options.canDrop(data);
        },
        onDragEnter: ({ source, location }) => track(source.data, location.current.input.clientY),
        onDrag: ({ source, location }) => track(source.data, location.current.input.clientY),
        onDragLeave: clear,
        onDrop: ({ source, location }) => {
          clear();
          const data = itemDragDataOf(source.data);
          if (!data) return;
          void options.onDrop(data, zoneAt(row, location.current.input.clientY, nestFor(data)));
        },
      }),
    ];
    if (!isCoarsePointer)
      parts.push(
        draggable({
          element: row,
          getInitialData: () => ({ ...options.data() }),
          onDragStart: () => (dragging.value = true),
          onDrop: () => (dragging.value = false),
        }),
      );
    return combine(...parts);
  });
  return { dragging, zone, overKind };
}

export interface ContainerDropTarget extends ContainerRowDrag {
  fileOver: Readonly<Ref<boolean>>;
}

function useRulesDropTarget(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  rules: ContainerDropRules,
  data: () => ItemDragData,
): ContainerDropTarget {
  const drag = useContainerRowDrag(element, {
    data,
    canDrop: rules.canDrop,
    canNest: rules.canNest,
    onDrop: rules.onDrop,
  });
  const fileOver = computed(
    () => drag.zone.value !== null && drag.overKind.value !== null && rules.files(drag.overKind.value),
  );
  return { ...drag, fileOver };
}

function pageDropStores(): ContainerDropStores {
  return { items: useItemsStore(), projects: useProjectsStore(), areas: useAreasStore() };
}

export function useProjectDropTarget(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  project: () => Project,
): ContainerDropTarget {
  return useRulesDropTarget(element, projectDropRules(pageDropStores(), project), () => ({
    kind: 'project',
    id: project().id,
    parentId: project().parentId ?? null,
  }));
}

export function useAreaDropTarget(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  area: () => Area,
): ContainerDropTarget {
  return useRulesDropTarget(element, areaDropRules(pageDropStores(), area), () => ({
    kind: 'area',
    id: area().id,
    parentId: area().parentId ?? null,
  }));
}

/** The drop target of a project's or an area's row, by the container's kind. */
export function useContainerDropTarget(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  target: () => ContainerRef,
): ContainerDropTarget {
  return target().kind === 'project'
    ? useProjectDropTarget(element, () => target().container as Project)
    : useAreaDropTarget(element, () => target().container as Area);
}
