/** The shared store of the live areas of the installed engine, sorted by order key. */

import { defineStore } from 'pinia';
import { computed } from 'vue';
import { getEngine } from '../engine/engine';
import type { Area } from '../model/records';
import { createArea, moveArea, type NewArea, removeArea, reorderArea, updateArea } from '../ops/containers';
import { byOrderKey } from './sortedRows';
import { groupRows, indexById, NO_ROWS, repositorySource, useTableState } from './tableState';

export const useAreasStore = defineStore('areas', () => {
  const engine = getEngine();
  const {
    rows: areas,
    loaded,
    reload,
  } = useTableState(engine, repositorySource(engine.ctx.areas, byOrderKey));

  const byId = computed(() => indexById(areas.value));
  const byParent = computed(() => groupRows(areas.value, (area) => area.parentId ?? null));
  /** The areas whose parentId (null when absent) equals the argument, by order key. */
  const children = computed(
    () =>
      (parentId: string | null): readonly Area[] =>
        byParent.value.get(parentId) ?? NO_ROWS,
  );

  return {
    areas,
    loaded,
    byId,
    children,
    reload,
    create: (input: NewArea) => createArea(engine, input),
    update: (id: string, patch: Partial<Area>) => updateArea(engine, id, patch),
    move: (id: string, parentId: string | null) => moveArea(engine, id, parentId),
    reorder: (id: string, before: string | null, after: string | null) =>
      reorderArea(engine, id, before, after),
    remove: (id: string) => removeArea(engine, id),
  };
});
