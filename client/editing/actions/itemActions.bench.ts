/**
 * Building an item's menu on a key press: 500 projects, 30 headings in the item's project and five
 * reminders. The goal is well under 1 ms per build.
 */
import { bench, describe } from 'vitest';
import type { Heading, ItemReminder, Project } from '@core';
import { makeHeading, makeItem, makeProject } from '@core/testing';
import { recordingSources } from '../testing/itemActionSources';
import { itemActionNodes, type ItemActionOptions } from './itemActions';

const projects: Project[] = Array.from({ length: 500 }, (_, index) =>
  makeProject(`p${index}`, { name: `Project ${index}`, areaId: index % 3 === 0 ? 'a1' : null }),
);
const headings: Heading[] = Array.from({ length: 30 }, (_, index) =>
  makeHeading(`h${index}`, 'p7', { title: `Heading ${index}` }),
);
const reminders = Array.from({ length: 5 }, (_, index) => ({
  id: `r${index}`,
  at: new Date(Date.UTC(2026, 11, 22 + index, 8)).toISOString(),
})) as ItemReminder[];
const { sources } = recordingSources({
  projects,
  headingsOf: (projectId) => (projectId === 'p7' ? headings : []),
  headingsById: new Map(headings.map((heading) => [heading.id, heading])),
  reminders,
});
const item = makeItem('i', { inbox: false, projectId: 'p7', headingId: 'h3', scheduledFor: '2026-12-24' });
const options: ItemActionOptions = {
  level: 'power',
  focus: () => {},
  del: () => {},
  onPickDate: () => {},
  history: () => {},
};

describe('item menu', () => {
  bench('itemActionNodes, 500 projects, 30 headings, 5 reminders', () => {
    itemActionNodes(item, options, sources);
  });
});
