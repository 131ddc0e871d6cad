/** The built-in workflows: the states an item of a project moves through. */

import { Registry } from './registry';

export type WorkflowStateKind = 'open' | 'active' | 'done';

export interface WorkflowState {
  id: string;
  label: string;
  kind: WorkflowStateKind;
}

export interface WorkflowDefinition {
  id: string;
  name: string;
  builtin: true;
  states: WorkflowState[];
}

export const DEFAULT_WORKFLOW_ID = 'simple';

export const BUILTIN_WORKFLOWS: readonly WorkflowDefinition[] = Object.freeze([
  {
    id: 'simple',
    name: 'Simple',
    builtin: true,
    states: [
      { id: 'todo', label: 'Todo', kind: 'open' },
      { id: 'done', label: 'Done', kind: 'done' },
    ],
  },
  {
    id: 'linear',
    name: 'Board',
    builtin: true,
    states: [
      { id: 'backlog', label: 'Backlog', kind: 'open' },
      { id: 'todo', label: 'Todo', kind: 'open' },
      { id: 'progress', label: 'In progress', kind: 'active' },
      { id: 'review', label: 'Review', kind: 'active' },
      { id: 'done', label: 'Done', kind: 'done' },
    ],
  },
]);

/** A registry holding the built-in workflows, in their order. */
export function createWorkflowRegistry(): Registry<WorkflowDefinition> {
  return new Registry(
    BUILTIN_WORKFLOWS.map((workflow) => ({ ...workflow, states: workflow.states.map((s) => ({ ...s })) })),
  );
}

export const workflowRegistry: Registry<WorkflowDefinition> = createWorkflowRegistry();

/** The id when the registry holds it, else "simple". */
export function normalizeWorkflowId(
  id: string | null | undefined,
  registry: Registry<WorkflowDefinition> = workflowRegistry,
): string {
  return typeof id === 'string' && registry.has(id) ? id : DEFAULT_WORKFLOW_ID;
}

/** The workflow's first state. */
export function initialStateOf(
  workflowId: string,
  registry: Registry<WorkflowDefinition> = workflowRegistry,
): string {
  const first = registry.require(workflowId).states[0];
  if (first === undefined) throw new Error(`workflow ${workflowId} has no states`);
  return first.id;
}

/** The workflow's first state of kind "done", or nothing. */
export function doneStateOf(
  workflowId: string,
  registry: Registry<WorkflowDefinition> = workflowRegistry,
): string | undefined {
  return registry.require(workflowId).states.find((state) => state.kind === 'done')?.id;
}
