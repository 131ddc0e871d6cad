/**
 * The drop rule of the phone home's touch reordering: which rows are siblings of the dragged one,
 * where it lands among them, and the two neighbour keys its new order key goes between.
 */
import type { Area, Project } from '@core';

export type HomeRowKind = 'area' | 'project';
export type HomeDropEdge = 'top' | 'bottom';

export interface HomeRowRef {
  kind: HomeRowKind;
  id: string;
}

export interface HomeReorderSources {
  /** The live areas. */
  areas: readonly Pick<Area, 'id' | 'order' | 'parentId'>[];
  /** The open top-level projects. */
  projects: readonly Pick<Project, 'id' | 'order' | 'areaId'>[];
}

/** One call of the areas or projects store's `reorder`. */
export interface HomeReorderCall {
  table: 'areas' | 'projects';
  id: string;
  before: string | null;
  after: string | null;
}

/** The reorder group a row is drawn in ("data-rgroup"). */
export function homeRowGroup(
  row: HomeRowRef & { parentId?: string | null; areaId?: string | null },
  areasShown: boolean,
): string {
  if (row.kind === 'area') return row.parentId ? `area:${row.parentId}` : 'area:top';
  return areasShown && row.areaId ? `proj:${row.areaId}` : 'proj:loose';
}

const byKey = (a: { order: string; id: string }, b: { order: string; id: string }) =>
  a.order < b.order ? -1 : a.order > b.order ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

function siblingsOf(source: HomeRowRef, sources: HomeReorderSources): { id: string; order: string }[] | null {
  if (source.kind === 'area') {
    const area = sources.areas.find((candidate) => candidate.id === source.id);
    if (!area) return null;
    const parent = area.parentId ?? null;
    return sources.areas.filter((candidate) => (candidate.parentId ?? null) === parent);
  }
  const project = sources.projects.find((candidate) => candidate.id === source.id);
  if (!project) return null;
  const areaId = project.areaId ?? null;
  return sources.projects.filter((candidate) => (candidate.areaId ?? null) === areaId);
}

/**
 * The reorder a drop of `source` on the row `targetId` asks for, or null when the target is not
 * one of the source's siblings (another group, another area, the source itself).
 */
export function homeReorder(
  source: HomeRowRef,
  targetId: string,
  edge: HomeDropEdge,
  sources: HomeReorderSources,
): HomeReorderCall | null {
  const siblings = siblingsOf(source, sources);
  if (!siblings) return null;
  const others = [...siblings].sort(byKey).filter((sibling) => sibling.id !== source.id);
  const targetIndex = others.findIndex((sibling) => sibling.id === targetId);
  if (targetIndex < 0) return null;
  const insertAt = edge === 'top' ? targetIndex : targetIndex + 1;
  return {
    table: source.kind === 'area' ? 'areas' : 'projects',
    id: source.id,
    before: others[insertAt - 1]?.order ?? null,
    after: others[insertAt]?.order ?? null,
  };
}
