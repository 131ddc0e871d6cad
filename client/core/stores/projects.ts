/** The shared store of the live projects of the installed engine. */

import { defineStore } from 'pinia';
import { computed } from 'vue';
import { getEngine } from '../engine/engine';
import type { Project } from '../model/records';
import {
  changeProjectWorkflow,
  completeProject,
  createProject,
  moveProject,
  type NewProject,
  removeProject,
  reorderProject,
  setProjectArea,
  uncompleteProject,
  updateProject,
} from '../ops/containers';
import { parkedProjectIds } from '../kernel/predicates';
import {
  groupRows,
  indexById,
  NO_ROWS,
  sortedByOrder,
  sortGroupsByOrder,
  repositorySource,
  useTableState,
} from './tableState';

function isOpen(project: Project): boolean {
  return !project.completedAt;
}

export const useProjectsStore = defineStore('projects', () => {
  const engine = getEngine();
  const { rows: projects, loaded, reload } = useTableState(engine, repositorySource(engine.ctx.projects));

  const byId = computed(() => indexById(projects.value));
  const openProjects = computed(() => projects.value.filter(isOpen));
  const openByArea = computed(() =>
    sortGroupsByOrder(groupRows(openProjects.value, (project) => project.areaId ?? null)),
  );
  const openByParent = computed(() =>
    sortGroupsByOrder(groupRows(openProjects.value, (project) => project.parentId ?? null)),
  );
  /** Open projects whose areaId equals the argument, sub-projects included, by order key. */
  const byArea = computed(
    () =>
      (areaId: string | null): readonly Project[] =>
        openByArea.value.get(areaId) ?? NO_ROWS,
  );
  /** Open projects whose parentId equals the argument, by order key. */
  const children = computed(
    () =>
      (parentId: string | null): readonly Project[] =>
        openByParent.value.get(parentId) ?? NO_ROWS,
  );
  const loose = computed(() =>
    sortedByOrder(openProjects.value.filter((project) => !project.areaId && !project.parentId)),
  );
  const parkedIds = computed(() => parkedProjectIds(projects.value));
  /** The top-most parked open projects, by order key. */
  const parked = computed(() =>
    sortedByOrder(
      openProjects.value.filter(
        (project) =>
          parkedIds.value.has(project.id) &&
          !(typeof project.parentId === 'string' && parkedIds.value.has(project.parentId)),
      ),
    ),
  );

  return {
    projects,
    loaded,
    byId,
    byArea,
    children,
    loose,
    parkedIds,
    parked,
    reload,
    park: (id: string) => updateProject(engine, id, { someday: true }),
    unpark: (id: string) => updateProject(engine, id, { someday: false }),
    create: (input: NewProject) => createProject(engine, input),
    update: (id: string, patch: Partial<Project>) => updateProject(engine, id, patch),
    move: (id: string, parentId: string | null) => moveProject(engine, id, parentId),
    setArea: (id: string, areaId: string | null) => setProjectArea(engine, id, areaId),
    reorder: (id: string, before: string | null, after: string | null) =>
      reorderProject(engine, id, before, after),
    setWorkflow: (id: string, workflowId: string) => changeProjectWorkflow(engine, id, workflowId, {}),
    complete: (id: string) => completeProject(engine, id),
    uncomplete: (id: string) => uncompleteProject(engine, id),
    remove: (id: string) => removeProject(engine, id),
  };
});
