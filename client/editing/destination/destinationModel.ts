/**
 * The entries of the destination menu: where items go, each with its path, icon kind, colour,
 * current mark and the exact choice it reports. Pure: the menu passes the stores' values in.
 */
import type { Area, Heading, Project } from '@core';

/** The place chosen; an absent member is left out, not null. */
export interface DestinationChoice {
  inbox?: boolean;
  projectId: string | null;
  areaId: string | null;
  sharedScopeId: string | null;
  headingId?: string | null;
}

export interface DestinationProps {
  projectId?: string | null;
  inbox?: boolean;
  areaId?: string | null;
  sharedScopeId?: string | null;
  includeShared?: boolean;
  mixed?: boolean;
  headings?: boolean;
  headingId?: string | null;
}

export interface DestinationScope {
  id: string;
  name: string;
  role: string;
}

export interface DestinationSources {
  areas: readonly Area[];
  projects: readonly Project[];
  areasById: ReadonlyMap<string, Area>;
  projectsById: ReadonlyMap<string, Project>;
  headingsOf(projectId: string): readonly Heading[];
  /** The mounted shared workspaces. */
  scopes: readonly DestinationScope[];
  showAreas: boolean;
  colorOf(colorName: string | null | undefined): string;
  untitledHeading: string;
}

export type DestinationIcon = 'inbox' | 'standalone' | 'area' | 'project' | 'heading' | 'shared';

export type DestinationEntry =
  | { kind: 'section'; id: string; section: 'areas' | 'projects' | 'shared' }
  | {
      kind: 'choice';
      id: string;
      label: string;
      icon: DestinationIcon;
      color?: string;
      indent: boolean;
      current: boolean;
      choice: DestinationChoice;
    };

export const PATH_SEPARATOR = ' › ';

/** The names from the top ancestor down to the row itself; a missing ancestor ends the walk. */
function namesUp<T extends { id: string; parentId?: string | null }>(
  row: T,
  byId: ReadonlyMap<string, T>,
  name: (row: T) => string,
): string[] {
  const names = [name(row)];
  const seen = new Set([row.id]);
  let parentId = row.parentId;
  while (typeof parentId === 'string' && !seen.has(parentId)) {
    const parent = byId.get(parentId);
    if (!parent) break;
    seen.add(parent.id);
    names.unshift(name(parent));
    parentId = parent.parentId;
  }
  return names;
}

export function areaPath(area: Area, areasById: ReadonlyMap<string, Area>): string {
  return namesUp(area, areasById, (row) => row.name).join(PATH_SEPARATOR);
}

export function projectPath(
  project: Project,
  projectsById: ReadonlyMap<string, Project>,
  areasById: ReadonlyMap<string, Area>,
): string {
  const names = namesUp(project, projectsById, (row) => row.name);
  const area = project.areaId ? areasById.get(project.areaId) : undefined;
  if (area) names.unshift(areaPath(area, areasById));
  return names.join(PATH_SEPARATOR);
}

/** Paths of one build, each area's computed once. */
function pathMaker(src: DestinationSources) {
  const areaPaths = new Map<string, string>();
  const ofArea = (area: Area): string => {
    let path = areaPaths.get(area.id);
    if (path === undefined) {
      path = areaPath(area, src.areasById);
      areaPaths.set(area.id, path);
    }
    return path;
  };
  const ofProject = (project: Project): string => {
    const names = namesUp(project, src.projectsById, (row) => row.name);
    const area = project.areaId ? src.areasById.get(project.areaId) : undefined;
    if (area) names.unshift(ofArea(area));
    return names.join(PATH_SEPARATOR);
  };
  return { ofArea, ofProject };
}

export function destinationEntries(props: DestinationProps, src: DestinationSources): DestinationEntry[] {
  const paths = pathMaker(src);
  const mixed = props.mixed === true;
  const projectId = props.projectId ?? null;
  const areaId = props.areaId ?? null;
  const scopeId = props.sharedScopeId ?? null;
  const headingId = props.headingId ?? null;
  const headings = props.headings === true;
  const unplaced = !mixed && !projectId && !areaId && !scopeId;
  const entries: DestinationEntry[] = [
    {
      kind: 'choice',
      id: 'inbox',
      label: '',
      icon: 'inbox',
      indent: false,
      current: unplaced && props.inbox === true,
      choice: { inbox: true, projectId: null, areaId: null, sharedScopeId: null },
    },
    {
      kind: 'choice',
      id: 'standalone',
      label: '',
      icon: 'standalone',
      indent: false,
      current: unplaced && props.inbox !== true,
      choice: { inbox: false, projectId: null, areaId: null, sharedScopeId: null },
    },
  ];
  if (src.showAreas && src.areas.length > 0) {
    entries.push({ kind: 'section', id: 'section-areas', section: 'areas' });
    for (const area of src.areas) {
      entries.push({
        kind: 'choice',
        id: `area-${area.id}`,
        label: paths.ofArea(area),
        icon: 'area',
        color: src.colorOf(area.color),
        indent: false,
        current: !mixed && !projectId && areaId === area.id && !scopeId,
        choice: { projectId: null, areaId: area.id, sharedScopeId: null },
      });
    }
  }
  if (src.projects.length > 0) {
    entries.push({ kind: 'section', id: 'section-projects', section: 'projects' });
    for (const project of src.projects) {
      const projectArea = project.areaId ?? null;
      entries.push({
        kind: 'choice',
        id: `project-${project.id}`,
        label: paths.ofProject(project),
        icon: 'project',
        indent: false,
        current: !mixed && projectId === project.id && !scopeId && !(headings && headingId),
        choice: {
          projectId: project.id,
          areaId: projectArea,
          sharedScopeId: null,
          ...(headings ? { headingId: null } : {}),
        },
      });
      if (!headings) continue;
      for (const heading of src.headingsOf(project.id)) {
        entries.push({
          kind: 'choice',
          id: `heading-${heading.id}`,
          label: heading.title || src.untitledHeading,
          icon: 'heading',
          indent: true,
          current: !mixed && projectId === project.id && headingId === heading.id,
          choice: { projectId: project.id, areaId: projectArea, sharedScopeId: null, headingId: heading.id },
        });
      }
    }
  }
  const writable = props.includeShared ? src.scopes.filter((scope) => scope.role !== 'guest') : [];
  if (writable.length > 0) {
    entries.push({ kind: 'section', id: 'section-shared', section: 'shared' });
    for (const scope of writable) {
      entries.push({
        kind: 'choice',
        id: `shared-${scope.id}`,
        label: scope.name,
        icon: 'shared',
        indent: false,
        current: !mixed && scopeId === scope.id,
        choice: { projectId: null, areaId: null, sharedScopeId: scope.id },
      });
    }
  }
  return entries;
}
