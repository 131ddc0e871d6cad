/**
 * The content of one shared workspace, read from its own database through its engine: the live
 * areas, projects, headings and items, read again after every change of that engine, and the
 * writes its screen makes, each one undoable command on that engine.
 */
import {
  computed,
  getCurrentScope,
  onScopeDispose,
  shallowRef,
  toValue,
  watch,
  type MaybeRefOrGetter,
} from 'vue';
import {
  engineForScope,
  useItemWriter,
  type Area,
  type Heading,
  type Item,
  type NewItemInput,
  type Project,
} from '@core';
import { looseItemsOf, looseProjectsOf, topAreasOf } from './sharedOutline';

export function useScopeContent(scopeIdSource: MaybeRefOrGetter<string | null | undefined>) {
  const loaded = shallowRef(false);
  const areas = shallowRef<Area[]>([]);
  const projects = shallowRef<Project[]>([]);
  const headings = shallowRef<Heading[]>([]);
  const items = shallowRef<Item[]>([]);
  let current = '';
  let generation = 0;
  let stopListening: (() => void) | null = null;
  const writer = useItemWriter(() => current || null);

  async function reload(): Promise<void> {
    const run = ++generation;
    const scopeId = current;
    if (scopeId === '') {
      areas.value = [];
      projects.value = [];
      headings.value = [];
      items.value = [];
      loaded.value = true;
      return;
    }
    const { ctx } = engineForScope(scopeId);
    let read: [Area[], Project[], Heading[], Item[]];
    try {
      read = await Promise.all([ctx.areas.all(), ctx.projects.all(), ctx.headings.all(), ctx.items.all()]);
    } catch {
      // A database that cannot be read keeps what the page shows.
      return;
    }
    if (run !== generation || scopeId !== current) return;
    [areas.value, projects.value, headings.value, items.value] = read;
    loaded.value = true;
  }

  const stop = () => {
    stopListening?.();
    stopListening = null;
  };
  watch(
    () => toValue(scopeIdSource) ?? '',
    (scopeId) => {
      stop();
      current = scopeId;
      loaded.value = false;
      if (scopeId !== '') stopListening = engineForScope(scopeId).bus.onChange(() => void reload());
      void reload();
    },
    { immediate: true },
  );
  if (getCurrentScope()) onScopeDispose(stop);

  const rows = () => ({
    areas: areas.value,
    projects: projects.value,
    headings: headings.value,
    items: items.value,
  });
  /** Runs a write on the current workspace's engine; nothing without one. */
  const onScope = <T>(write: () => Promise<T>): Promise<T | null> =>
    current === '' ? Promise.resolve(null) : write();

  return {
    loaded,
    areas,
    projects,
    headings,
    items,
    topAreas: computed(() => topAreasOf(rows())),
    looseProjects: computed(() => looseProjectsOf(rows())),
    looseItems: computed(() => looseItemsOf(rows())),
    reload,
    writer,
    addItem: (input: NewItemInput) => onScope(() => writer.create(input)),
    complete: (id: string) => onScope(() => writer.complete(id)),
    uncomplete: (id: string) => onScope(() => writer.uncomplete(id)),
    assign: (id: string, assigneeId: string | null, assignedById: string) =>
      onScope(() => writer.assign(id, assigneeId, assignedById)),
    reorder: (id: string, before: string | null, after: string | null) =>
      onScope(() => writer.reorder(id, before, after)),
  };
}

export type ScopeContent = ReturnType<typeof useScopeContent>;
