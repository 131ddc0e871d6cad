import { describe, expect, it } from 'vitest';
import type { Area, Heading, Project } from '@core';
import { makeArea, makeHeading, makeProject } from '@core/testing';
import {
  destinationEntries,
  type DestinationEntry,
  type DestinationProps,
  type DestinationSources,
} from './destinationModel';

const areas: Area[] = [
  makeArea('outer', { name: 'Outer', color: 'teal' }),
  makeArea('inner', { name: 'Inner', parentId: 'outer', color: 'nope' }),
];
const projects: Project[] = [
  makeProject('proj', { name: 'Project', areaId: 'inner' }),
  makeProject('sub', { name: 'Sub', parentId: 'proj', areaId: 'inner' }),
  makeProject('bare', { name: 'Bare sub', parentId: 'proj' }),
];
const headings: Heading[] = [
  makeHeading('h1', 'proj', { title: 'Design' }),
  makeHeading('h2', 'proj', { title: '' }),
];

function sources(overrides: Partial<DestinationSources> = {}): DestinationSources {
  return {
    areas,
    projects,
    areasById: new Map(areas.map((area) => [area.id, area])),
    projectsById: new Map(projects.map((project) => [project.id, project])),
    headingsOf: (projectId) => headings.filter((heading) => heading.projectId === projectId),
    scopes: [
      { id: 'w-team', name: 'Team', role: 'member' },
      { id: 'w-guest', name: 'Client', role: 'guest' },
    ],
    showAreas: true,
    colorOf: (name) => (name === 'teal' ? 'teal-colour' : 'var(--accent)'),
    untitledHeading: 'Untitled',
    ...overrides,
  };
}

type Choice = Extract<DestinationEntry, { kind: 'choice' }>;
const choices = (entries: DestinationEntry[]) =>
  entries.filter((entry): entry is Choice => entry.kind === 'choice');
const find = (entries: DestinationEntry[], id: string) => choices(entries).find((entry) => entry.id === id)!;
const currentIds = (props: DestinationProps, src = sources()) =>
  choices(destinationEntries(props, src))
    .filter((entry) => entry.current)
    .map((entry) => entry.id);

describe('destinationEntries', () => {
  it('lists the sections in order with full paths and area colours', () => {
    const entries = destinationEntries({ includeShared: true }, sources());
    expect(entries.map((entry) => entry.id)).toEqual([
      'inbox',
      'standalone',
      'section-areas',
      'area-outer',
      'area-inner',
      'section-projects',
      'project-proj',
      'project-sub',
      'project-bare',
      'section-shared',
      'shared-w-team',
    ]);
    expect(find(entries, 'area-inner').label).toBe('Outer › Inner');
    expect(find(entries, 'project-proj').label).toBe('Outer › Inner › Project');
    expect(find(entries, 'project-sub').label).toBe('Outer › Inner › Project › Sub');
    expect(find(entries, 'project-bare').label).toBe('Project › Bare sub');
    expect([find(entries, 'area-outer').color, find(entries, 'area-inner').color]).toEqual([
      'teal-colour',
      'var(--accent)',
    ]);
  });

  it('hides areas at the simple level while a project still reports its area', () => {
    const entries = destinationEntries({}, sources({ showAreas: false }));
    expect(entries.some((entry) => entry.id === 'section-areas')).toBe(false);
    expect(find(entries, 'project-proj').choice).toEqual({
      projectId: 'proj',
      areaId: 'inner',
      sharedScopeId: null,
    });
  });

  it.each<[string, DestinationProps, string[]]>([
    ['no props', {}, ['standalone']],
    ['inbox', { inbox: true }, ['inbox']],
    ['an area', { areaId: 'inner', inbox: true }, ['area-inner']],
    ['a project', { projectId: 'proj', areaId: 'inner' }, ['project-proj']],
    ['a heading', { projectId: 'proj', headings: true, headingId: 'h1' }, ['heading-h1']],
    ['a project with headings listed', { projectId: 'proj', headings: true }, ['project-proj']],
    ['a workspace', { sharedScopeId: 'w-team', includeShared: true }, ['shared-w-team']],
    ['mixed', { mixed: true, projectId: 'proj', inbox: true, headings: true, headingId: 'h1' }, []],
  ])('marks the current entry for %s', (_, props, expected) => {
    expect(currentIds(props)).toEqual(expected);
  });

  it('reports each choice exactly, absent members left out', () => {
    const entries = destinationEntries({ headings: true }, sources());
    expect(find(entries, 'inbox').choice).toEqual({
      inbox: true,
      projectId: null,
      areaId: null,
      sharedScopeId: null,
    });
    expect(find(entries, 'standalone').choice).toEqual({
      inbox: false,
      projectId: null,
      areaId: null,
      sharedScopeId: null,
    });
    const area = find(entries, 'area-outer').choice;
    expect(area).toEqual({ projectId: null, areaId: 'outer', sharedScopeId: null });
    expect(['inbox' in area, 'headingId' in area]).toEqual([false, false]);
    const project = find(entries, 'project-bare').choice;
    expect(project).toEqual({ projectId: 'bare', areaId: null, sharedScopeId: null, headingId: null });
    expect('headingId' in project && 'inbox' in project).toBe(false);
    expect(find(entries, 'heading-h1').choice).toEqual({
      projectId: 'proj',
      areaId: 'inner',
      sharedScopeId: null,
      headingId: 'h1',
    });
    expect(find(entries, 'heading-h2')).toMatchObject({ label: 'Untitled', indent: true });
    const noHeadings = find(destinationEntries({}, sources()), 'project-proj').choice;
    expect('headingId' in noHeadings).toBe(false);
  });

  it('leaves out guest workspaces, and the whole shared section without includeShared', () => {
    const ids = (props: DestinationProps) => destinationEntries(props, sources()).map((entry) => entry.id);
    expect(ids({ includeShared: true }).filter((id) => id.startsWith('shared'))).toEqual(['shared-w-team']);
    expect(ids({}).some((id) => id.includes('shared'))).toBe(false);
    const onlyGuest = sources({ scopes: [{ id: 'w-guest', name: 'Client', role: 'guest' }] });
    expect(
      destinationEntries({ includeShared: true }, onlyGuest).some((entry) => entry.id === 'section-shared'),
    ).toBe(false);
  });

  it('ends a path at an ancestor missing from the store', () => {
    const orphan = makeArea('orphan', { name: 'Orphan', parentId: 'gone' });
    const src = sources({ areas: [orphan], areasById: new Map([[orphan.id, orphan]]) });
    expect(find(destinationEntries({}, src), 'area-orphan').label).toBe('Orphan');
  });
});
