/**
 * Opening the destination menu: 50 areas three deep, 1,000 projects with headings listed. The
 * goal is under 5 ms, so the menu opens within a frame.
 */
import { bench, describe } from 'vitest';
import type { Area, Heading, Project } from '@core';
import { makeArea, makeHeading, makeProject } from '@core/testing';
import { destinationEntries, type DestinationSources } from './destinationModel';

const areas: Area[] = Array.from({ length: 50 }, (_, index) =>
  makeArea(`a${index}`, { name: `Area ${index}`, parentId: index % 3 === 0 ? null : `a${index - 1}` }),
);
const projects: Project[] = Array.from({ length: 1_000 }, (_, index) =>
  makeProject(`p${index}`, {
    name: `Project ${index}`,
    areaId: `a${index % 50}`,
    parentId: index % 4 === 0 || index === 0 ? null : `p${index - 1}`,
  }),
);
const headings = new Map<string, Heading[]>(
  projects
    .filter((_, index) => index % 10 === 0)
    .map((project) => [project.id, [1, 2, 3].map((n) => makeHeading(`${project.id}-h${n}`, project.id))]),
);
const src: DestinationSources = {
  areas,
  projects,
  areasById: new Map(areas.map((area) => [area.id, area])),
  projectsById: new Map(projects.map((project) => [project.id, project])),
  headingsOf: (projectId) => headings.get(projectId) ?? [],
  scopes: [],
  showAreas: true,
  colorOf: () => 'var(--accent)',
  untitledHeading: 'Untitled',
};

describe('destination menu', () => {
  bench('destinationEntries, 50 areas three deep, 1,000 projects, headings', () => {
    destinationEntries({ projectId: 'p500', headings: true, headingId: 'p500-h2' }, src);
  });
});
