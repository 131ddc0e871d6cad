import { describe, expect, it } from 'vitest';
import type { Heading, Item, Project } from '../model/records';
import { makeHeading, makeItem, makeProject } from '../testing/fixtures/rows';
import {
  belongsToToday,
  isDescendant,
  isEveningItem,
  isInbox,
  isOverdue,
  isTopLevelIn,
  parkedProjectIds,
  validHeadingId,
} from './predicates';

// 11:00 in Berlin on 10 March 2025.
const NOW = new Date('2025-03-10T10:00:00.000Z');

describe('belongsToToday, isOverdue and isEveningItem', () => {
  it.each<[string, Partial<Item>, { today: boolean; overdue: boolean; evening: boolean }]>([
    [
      'scheduled for yesterday',
      { scheduledFor: '2025-03-09' },
      { today: true, overdue: true, evening: false },
    ],
    ['scheduled for today', { scheduledFor: '2025-03-10' }, { today: true, overdue: false, evening: false }],
    [
      'scheduled for tomorrow',
      { scheduledFor: '2025-03-11' },
      { today: false, overdue: false, evening: false },
    ],
    [
      'due earlier today',
      { dueAt: '2025-03-10T08:00:00.000Z' },
      { today: true, overdue: true, evening: false },
    ],
    [
      'due later today',
      { dueAt: '2025-03-10T20:00:00.000Z' },
      { today: true, overdue: false, evening: false },
    ],
    [
      'due today just after local midnight, shown by its local day',
      { dueAt: '2025-03-09T23:30:00.000Z' },
      { today: true, overdue: true, evening: false },
    ],
    [
      'starting today without a schedule',
      { startAt: '2025-03-10T07:00:00.000Z' },
      { today: true, overdue: false, evening: false },
    ],
    [
      'scheduled tomorrow though it starts yesterday: the schedule wins',
      { scheduledFor: '2025-03-11', startAt: '2025-03-09T07:00:00.000Z' },
      { today: false, overdue: false, evening: false },
    ],
    [
      'scheduled as an instant that is today in Berlin',
      { scheduledFor: '2025-03-09T23:30:00.000Z' },
      { today: true, overdue: false, evening: false },
    ],
    [
      'an evening item of today',
      { scheduledFor: '2025-03-10', evening: true },
      { today: true, overdue: false, evening: true },
    ],
    [
      'an evening item of tomorrow',
      { scheduledFor: '2025-03-11', evening: true },
      { today: false, overdue: false, evening: false },
    ],
    [
      'completed, though scheduled for yesterday',
      { scheduledFor: '2025-03-09', completedAt: '2025-03-09T12:00:00.000Z' },
      { today: false, overdue: false, evening: false },
    ],
    [
      'deleted, though due yesterday',
      { dueAt: '2025-03-09T12:00:00.000Z', deletedAt: '2025-03-10T09:00:00.000Z' },
      { today: false, overdue: false, evening: false },
    ],
    ['no day at all', {}, { today: false, overdue: false, evening: false }],
    ['an unparsable due time', { dueAt: 'soon' }, { today: false, overdue: false, evening: false }],
    [
      'an unparsable schedule',
      { scheduledFor: '2025-13-99x' },
      { today: false, overdue: false, evening: false },
    ],
  ])('%s', (_name, fields, expected) => {
    const item = makeItem('i', fields);
    expect({
      today: belongsToToday(item, NOW),
      overdue: isOverdue(item, NOW),
      evening: isEveningItem(item, NOW),
    }).toEqual(expected);
  });
});

describe('validHeadingId', () => {
  const headings = new Map<string, Heading>([
    ['h1', makeHeading('h1', 'p1')],
    ['h2', makeHeading('h2', 'p2')],
    ['gone', makeHeading('gone', 'p1', { deletedAt: '2025-01-02T00:00:00.000Z' })],
  ]);

  it.each<[string, Partial<Item>, string | null]>([
    ['a live heading of the item’s project', { projectId: 'p1', headingId: 'h1' }, 'h1'],
    ['a heading of another project', { projectId: 'p1', headingId: 'h2' }, null],
    ['a deleted heading', { projectId: 'p1', headingId: 'gone' }, null],
    ['a missing heading', { projectId: 'p1', headingId: 'nowhere' }, null],
    ['a heading but no project', { headingId: 'h1' }, null],
    ['no heading', { projectId: 'p1' }, null],
  ])('%s', (_name, fields, expected) => {
    expect(validHeadingId(makeItem('i', fields), headings)).toBe(expected);
  });
});

describe('isDescendant', () => {
  const rows = new Map([
    ['a', { parentId: null }],
    ['b', { parentId: 'a' }],
    ['c', { parentId: 'b' }],
    ['x', { parentId: 'y' }],
    ['y', { parentId: 'x' }],
  ]);

  it.each<[string, string, string | null, boolean]>([
    ['the node itself', 'a', 'a', true],
    ['a grandchild', 'a', 'c', true],
    ['an ancestor', 'c', 'a', false],
    ['the top level', 'a', null, false],
    ['a row outside the map', 'a', 'elsewhere', false],
    ['a cycle that does not contain the node ends the walk', 'a', 'x', false],
  ])('%s', (_name, node, candidate, expected) => {
    expect(isDescendant(node, candidate, rows)).toBe(expected);
  });
});

describe('parkedProjectIds', () => {
  it('holds parked projects and everything below them, and ends on cycles', () => {
    const projects: Project[] = [
      makeProject('parked', { someday: true }),
      makeProject('child', { parentId: 'parked' }),
      makeProject('grandchild', { parentId: 'child' }),
      makeProject('free'),
      makeProject('loopA', { parentId: 'loopB' }),
      makeProject('loopB', { parentId: 'loopA' }),
      makeProject('orphan', { parentId: 'missing' }),
    ];
    expect([...parkedProjectIds(projects)].sort()).toEqual(['child', 'grandchild', 'parked']);
  });
});

describe('isTopLevelIn', () => {
  it.each<[string, Partial<Item>, boolean]>([
    ['no parent', { parentId: null }, true],
    ['a parent among the rows', { parentId: 'p' }, false],
    ['a parent that is not among the rows (deleted or missing)', { parentId: 'gone' }, true],
  ])('%s', (_name, fields, expected) => {
    expect(isTopLevelIn(makeItem('i', fields), new Map([['p', makeItem('p')]]))).toBe(expected);
  });
});

describe('isInbox', () => {
  const cases: [string, Partial<Item>, boolean][] = [
    ['nothing set', {}, true],
    ['only empty or false values', { projectId: '', scheduledFor: '', someday: false }, true],
    ['a project', { projectId: 'p1' }, false],
    ['a day', { scheduledFor: '2025-01-02' }, false],
    ['only a start time', { startAt: '2025-01-02T09:00:00.000Z' }, false],
    ['someday', { someday: true }, false],
    ['its own flag wins over placement', { inbox: true, projectId: 'p1' }, true],
    ['its own false flag with nothing set', { inbox: false }, false],
  ];
  it.each(cases)('%s', (_name, item, expected) => {
    expect(isInbox(item)).toBe(expected);
  });
});
