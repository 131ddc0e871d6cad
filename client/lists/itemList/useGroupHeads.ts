/** What heads each group of a list frame: its label, the kind of head, and the place it opens. */
import type { Heading, Item } from '@core';
import type { TextFunction } from '@i18n';
import { dayTitle } from '@shell';
import type { ListGroupBy } from '../listView/types';
import { groupLabel } from './groupLabel';
import type { ShownGroups } from './groups';

export type HeaderKind = 'section' | 'place' | 'collapsible' | 'none';

export interface GroupHeadSources {
  t: TextFunction;
  locale(): string;
  now(): Date;
  groupBy(): ListGroupBy;
  shown(): ShownGroups<Item>;
  headersShown(): boolean;
  sections(): readonly Pick<Heading, 'id' | 'title'>[] | undefined;
  projectName(id: string): string | undefined;
  areaName(id: string): string | undefined;
}

export function useGroupHeads(sources: GroupHeadSources) {
  function labelOf(key: string): string {
    return groupLabel(sources.groupBy(), key, {
      t: sources.t,
      headingMode: sources.shown().headingMode,
      headingTitle: (id) => sources.sections()?.find((section) => section.id === id)?.title,
      projectName: sources.projectName,
      areaName: sources.areaName,
      dayLabel: (day) => dayTitle(day, sources.t, sources.locale(), sources.now()),
    });
  }
  function headerKind(key: string): HeaderKind {
    if (sources.shown().listSections) return key ? 'section' : 'none';
    if (sources.groupBy() === 'place') return key.startsWith('p:') || key.startsWith('a:') ? 'place' : 'none';
    return sources.headersShown() ? 'collapsible' : 'none';
  }
  function groupPlace(key: string): { kind: 'project' | 'area'; id: string } | null {
    if (!key) return null;
    const groupBy = sources.groupBy();
    if (groupBy === 'project' && sources.projectName(key) !== undefined) return { kind: 'project', id: key };
    if (groupBy === 'area' && sources.areaName(key) !== undefined) return { kind: 'area', id: key };
    return null;
  }
  return { labelOf, headerKind, groupPlace };
}
