/** The shared store of the live headings of the installed engine. */

import { defineStore } from 'pinia';
import { computed } from 'vue';
import { getEngine } from '../engine/engine';
import type { Heading } from '../model/records';
import {
  convertHeadingToProject,
  createHeading,
  type ItemHeadingOptions,
  moveHeading,
  type NewHeading,
  removeHeadingKeepingItems,
  removeHeadingWithItems,
  setItemHeading,
  updateHeading,
} from '../ops/containers';
import {
  groupRows,
  indexById,
  NO_ROWS,
  sortGroupsByOrder,
  repositorySource,
  useTableState,
} from './tableState';

export const useHeadingsStore = defineStore('headings', () => {
  const engine = getEngine();
  const { rows: headings, loaded, reload } = useTableState(engine, repositorySource(engine.ctx.headings));

  const byId = computed(() => indexById(headings.value));
  const grouped = computed(() =>
    sortGroupsByOrder(groupRows(headings.value, (heading) => heading.projectId)),
  );
  /** The project's headings by order key. */
  const byProject = computed(
    () =>
      (projectId: string): readonly Heading[] =>
        grouped.value.get(projectId) ?? NO_ROWS,
  );

  return {
    headings,
    loaded,
    byId,
    byProject,
    reload,
    create: (input: NewHeading) => createHeading(engine, input),
    rename: (id: string, title: string) => updateHeading(engine, id, { title }),
    move: (id: string, delta: number) => moveHeading(engine, id, delta),
    setItemHeading: (itemId: string, headingId: string | null, options?: ItemHeadingOptions) =>
      setItemHeading(engine, itemId, headingId, options),
    removeKeepingItems: (id: string) => removeHeadingKeepingItems(engine, id),
    removeWithItems: (id: string) => removeHeadingWithItems(engine, id),
    convertToProject: (id: string) => convertHeadingToProject(engine, id),
  };
});
