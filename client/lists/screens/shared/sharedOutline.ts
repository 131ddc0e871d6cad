/**
 * The structured list of a shared workspace: its loose items, its loose projects with their heading
 * groups, and its top areas with their own items and projects. Only open items are listed.
 */
import { validHeadingId, type Area, type Heading, type Item, type Project } from '@core';

/** Rows in ascending order of their order keys, compared as plain text; equal keys keep their place. */
export function byOrder<T extends { order: string }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => (a.order < b.order ? -1 : a.order > b.order ? 1 : 0));
}

const isOpen = (item: Item) => !item.completedAt;
const isNone = (value: string | null | undefined) => value === null || value === undefined;

export interface ScopeRows {
  areas: readonly Area[];
  projects: readonly Project[];
  headings: readonly Heading[];
  items: readonly Item[];
}

export const topAreasOf = (rows: ScopeRows): Area[] =>
  byOrder(rows.areas.filter((area) => isNone(area.parentId)));

export const looseProjectsOf = (rows: ScopeRows): Project[] =>
  byOrder(rows.projects.filter((project) => isNone(project.areaId)));

export const looseItemsOf = (rows: ScopeRows): Item[] =>
  byOrder(
    rows.items.filter(
      (item) => isNone(item.projectId) && isNone(item.areaId) && isNone(item.parentId) && isOpen(item),
    ),
  );

/** One group of a project: its items under one heading, or under none (`heading` null). */
export interface ProjectGroup {
  key: string;
  heading: Heading | null;
  items: Item[];
}

/** The project's open items, first those without a heading, then by heading; empty groups are left out. */
export function projectGroupsOf(rows: ScopeRows, projectId: string): ProjectGroup[] {
  const items = byOrder(rows.items.filter((item) => item.projectId === projectId && isOpen(item)));
  const headings = byOrder(rows.headings.filter((heading) => heading.projectId === projectId));
  const headingsById = new Map(headings.map((heading) => [heading.id, heading]));
  const groups: ProjectGroup[] = [
    { key: '', heading: null, items: [] },
    ...headings.map((heading) => ({ key: heading.id, heading, items: [] as Item[] })),
  ];
  const byKey = new Map(groups.map((group) => [group.key, group]));
  for (const item of items) byKey.get(validHeadingId(item, headingsById) ?? '')!.items.push(item);
  return groups.filter((group) => group.items.length > 0);
}

/** The area's own open items (those of its projects aside). */
export const areaItemsOf = (rows: ScopeRows, areaId: string): Item[] =>
  byOrder(rows.items.filter((item) => item.areaId === areaId && isNone(item.projectId) && isOpen(item)));

export const areaProjectsOf = (rows: ScopeRows, areaId: string): Project[] =>
  byOrder(rows.projects.filter((project) => project.areaId === areaId));

/** What the board shows: every item that is not a subtask, completed ones included. */
export const boardItemsOf = (rows: ScopeRows): Item[] => rows.items.filter((item) => isNone(item.parentId));
