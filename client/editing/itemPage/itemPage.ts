/**
 * What the item page derives from the stores besides its fields: the breadcrumb of areas and
 * projects, where the item sits among its open siblings for previous and next, where a new
 * subtask goes, whether the workspace is shared, and how the page is left.
 */
import { isInbox, type Area, type Item, type Project } from '@core';
import type { TextFunction } from '@i18n';
import type { AddContext, NavTarget } from '@shell';

export type CrumbKind = 'area' | 'project';

export interface Crumb {
  id: string;
  name: string;
  kind: CrumbKind;
  /** The placeholder standing for the links left out of a long chain. */
  ellipsis: boolean;
}

interface ChainLink {
  id: string;
  name: string;
}

/** Up to `keep` links give one crumb each; a longer chain gives its first link, "…" and its last. */
export function collapseChain(chain: readonly ChainLink[], kind: CrumbKind, keep = 3): Crumb[] {
  const crumb = (link: ChainLink): Crumb => ({ id: link.id, name: link.name, kind, ellipsis: false });
  if (chain.length <= keep) return chain.map(crumb);
  const first = chain[0] as ChainLink;
  const last = chain[chain.length - 1] as ChainLink;
  return [crumb(first), { id: `${kind}-ellipsis`, name: '…', kind, ellipsis: true }, crumb(last)];
}

type Lookup<T> = (id: string) => T | undefined;

/** The chain from the root down to `startId`, following `parentId`; a loop ends the walk. */
function chainOf<T extends { id: string; name: string; parentId: string | null }>(
  startId: string | null | undefined,
  lookup: Lookup<T>,
): ChainLink[] {
  const chain: ChainLink[] = [];
  const seen = new Set<string>();
  let id = startId ?? null;
  while (id !== null && !seen.has(id)) {
    seen.add(id);
    const record = lookup(id);
    if (record === undefined) break;
    chain.unshift({ id: record.id, name: record.name });
    id = record.parentId ?? null;
  }
  return chain;
}

export interface Breadcrumb {
  crumbs: Crumb[];
  /** The plain label shown in place of crumbs when the item has neither area nor project. */
  label: string | null;
}

export interface BreadcrumbSources {
  project: Lookup<Project>;
  area: Lookup<Area>;
}

export function breadcrumbOf(item: Item, sources: BreadcrumbSources, t: TextFunction): Breadcrumb {
  const project = item.projectId ? sources.project(item.projectId) : undefined;
  const areaStart = item.areaId ?? project?.areaId ?? null;
  const crumbs = [
    ...collapseChain(chainOf(areaStart, sources.area), 'area'),
    ...collapseChain(chainOf(item.projectId, sources.project), 'project'),
  ];
  if (crumbs.length > 0) return { crumbs, label: null };
  return { crumbs, label: t(isInbox(item) ? 'quickAdd.inbox' : 'planning.standalone') };
}

export interface SiblingPosition {
  /** The item's index among the siblings, −1 when it is not one of them. */
  index: number;
  count: number;
  previousId: string | null;
  nextId: string | null;
}

export function siblingPosition(siblings: readonly Item[], itemId: string): SiblingPosition {
  const index = siblings.findIndex((sibling) => sibling.id === itemId);
  return {
    index,
    count: siblings.length,
    previousId: index > 0 ? (siblings[index - 1]?.id ?? null) : null,
    nextId: siblings[index + 1]?.id ?? null,
  };
}

/** Where a subtask of the item goes. */
export function subtaskContext(item: Item): AddContext {
  return { parentId: item.id, projectId: item.projectId ?? null, areaId: item.areaId ?? null };
}

interface WorkspaceState {
  workspaceId: string | null;
  workspaces: readonly { id: string; kind: string }[];
}

/** Whether the active workspace is one the user shares with others. */
export function isSharedWorkspace(state: WorkspaceState): boolean {
  const id = state.workspaceId;
  if (id === null || id === '' || id.startsWith('personal:')) return false;
  return state.workspaces.find((workspace) => workspace.id === id)?.kind !== 'personal';
}

/** Back when this tab has somewhere to go back to, else to Today. */
export function leaveItemPage(
  router: { back(): void },
  navigate: (target: NavTarget) => void,
  history: { length: number } = window.history,
): void {
  if (history.length > 1) router.back();
  else navigate({ kind: 'today' });
}
