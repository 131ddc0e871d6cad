import { describe, expect, it } from 'vitest';
import { applyListView, listGroupKey } from './applyListView';
import type { ListGroupBy, ListItem, ListViewState } from './types';

function item(id: string, fields: Partial<ListItem> = {}): ListItem & { id: string } {
  return {
    id,
    type: 'task',
    title: id,
    state: 'open',
    order: id,
    projectId: null,
    areaId: null,
    ...fields,
  };
}

type Options = Pick<ListViewState, 'filterType' | 'filterPriority' | 'sort' | 'groupBy'>;
const base: Options = { filterType: null, filterPriority: null, sort: 'manual', groupBy: 'none' };
const ids = (groups: { key: string; items: { id: string }[] }[]) =>
  groups.map((group) => [group.key, group.items.map((entry) => entry.id)]);

describe('listGroupKey', () => {
  const full = item('x', {
    type: 'idea',
    projectId: 'p1',
    areaId: 'a1',
    priority: 'high',
    state: 'doing',
    headingId: 'h1',
    completedAt: '2026-03-04T10:00:00.000Z',
  });
  it.each<[ListGroupBy, ListItem, string]>([
    ['none', full, ''],
    ['type', full, 'idea'],
    ['project', full, 'p1'],
    ['project', item('y'), ''],
    ['area', full, 'a1'],
    ['place', full, 'p:p1'],
    ['place', item('y', { areaId: 'a2' }), 'a:a2'],
    ['place', item('y'), ''],
    ['priority', full, 'high'],
    ['priority', item('y'), ''],
    ['status', full, 'doing'],
    ['day', full, '2026-03-04'],
    ['day', item('y'), ''],
    ['heading', full, 'h1'],
    ['heading', item('y', { headingId: null }), ''],
  ])('%s of %o', (groupBy, entry, key) => {
    expect(listGroupKey(entry, groupBy)).toBe(key);
  });
});

describe('applyListView sorting', () => {
  it('sorts by title under the locale and keeps ties stable', () => {
    const items = [item('3', { title: 'ёж' }), item('1', { title: 'яблоко' }), item('2', { title: 'арбуз' })];
    expect(ids(applyListView(items, { ...base, sort: 'title' }, undefined, 'ru'))).toEqual([
      ['', ['2', '3', '1']],
    ]);
  });

  it('puts scheduled days first, deadline-only items among the undated in manual order', () => {
    const items = [
      item('d', { dueAt: '2026-01-01' } as Partial<ListItem>),
      item('b', { scheduledFor: '2026-05-02' }),
      item('a', { scheduledFor: '2026-05-02' }),
      item('c'),
      item('e', { scheduledFor: '2026-04-30T22:00:00' }),
    ];
    expect(ids(applyListView(items, { ...base, sort: 'due' }, undefined, 'en'))).toEqual([
      ['', ['e', 'a', 'b', 'c', 'd']],
    ]);
  });

  it('ranks priorities with ties in manual order and no priority last', () => {
    const items = [
      item('c'),
      item('b', { priority: 'urgent' }),
      item('a', { priority: 'urgent' }),
      item('d', { priority: 'low' }),
      item('e', { priority: 'odd' }),
    ];
    expect(ids(applyListView(items, { ...base, sort: 'priority' }, undefined, 'en'))).toEqual([
      ['', ['a', 'b', 'd', 'c', 'e']],
    ]);
  });

  it('lists open items after completed ones, newest completion first', () => {
    const items = [
      item('open'),
      item('old', { completedAt: '2026-01-01T00:00:00Z' }),
      item('new', { completedAt: '2026-02-01T00:00:00Z' }),
    ];
    expect(ids(applyListView(items, { ...base, sort: 'completed' }, undefined, 'en'))).toEqual([
      ['', ['new', 'old', 'open']],
    ]);
  });

  it('filters by type and priority without touching the input', () => {
    const items = [
      item('a', { type: 'idea', priority: 'high' }),
      item('b', { type: 'idea' }),
      item('c', { priority: 'high' }),
    ];
    const groups = applyListView(
      items,
      { ...base, filterType: 'idea', filterPriority: 'high' },
      undefined,
      'en',
    );
    expect(ids(groups)).toEqual([['', ['a']]]);
    expect(items.map((entry) => entry.id)).toEqual(['a', 'b', 'c']);
  });
});

describe('applyListView grouping', () => {
  it('follows first appearance without keys and moves "" last', () => {
    const items = [
      item('1'),
      item('2', { priority: 'low' }),
      item('3', { priority: 'high' }),
      item('4', { priority: 'low' }),
    ];
    expect(ids(applyListView(items, { ...base, groupBy: 'priority' }, undefined, 'en'))).toEqual([
      ['low', ['2', '4']],
      ['high', ['3']],
      ['', ['1']],
    ]);
  });

  // Titles, days and priorities that tie across groups and inside them, in an input order that
  // differs from every sort's.
  const mixed = [
    item('a', { title: 'Pay', projectId: 'p1', scheduledFor: '2026-03-02', priority: 'low', order: 'e' }),
    item('b', { title: 'call', areaId: 'r1', scheduledFor: '2026-03-01', order: 'b' }),
    item('c', { title: 'Pay', scheduledFor: '2026-03-02', priority: 'high', order: 'a' }),
    item('d', { title: 'écrire', projectId: 'p2', priority: 'low', order: 'd' }),
    item('e', { title: 'call', projectId: 'p2', scheduledFor: '2026-03-01', priority: 'high', order: 'c' }),
    item('f', { title: 'Pay', areaId: 'r1', priority: 'high', order: 'f' }),
    item('g', { title: 'apple', projectId: 'p1', order: 'g' }),
  ];
  it.each([
    [
      'title',
      [
        ['p:p1', ['g', 'a']],
        ['a:r1', ['b', 'f']],
        ['p:p2', ['e', 'd']],
        ['', ['c']],
      ],
    ],
    [
      'due',
      [
        ['a:r1', ['b', 'f']],
        ['p:p2', ['e', 'd']],
        ['p:p1', ['a', 'g']],
        ['', ['c']],
      ],
    ],
    [
      'priority',
      [
        ['p:p2', ['e', 'd']],
        ['a:r1', ['f', 'b']],
        ['p:p1', ['a', 'g']],
        ['', ['c']],
      ],
    ],
  ] as const)('orders the groups of a %s sort by their first item, the earlier on a tie', (sort, groups) => {
    expect(ids(applyListView(mixed, { ...base, sort, groupBy: 'place' }, undefined, 'en'))).toEqual(groups);
  });

  it('creates listed groups first, empty ones included, and appends unknown keys', () => {
    const items = [item('1', { projectId: 'p9' }), item('2'), item('3', { projectId: 'p1' })];
    expect(ids(applyListView(items, { ...base, groupBy: 'place' }, ['', 'p:p1', 'p:p2'], 'en'))).toEqual([
      ['', ['2']],
      ['p:p1', ['3']],
      ['p:p2', []],
      ['p:p9', ['1']],
    ]);
  });

  it('appends unknown keys after the listed ones in the order of their first sorted item', () => {
    expect(ids(applyListView(mixed, { ...base, sort: 'title', groupBy: 'place' }, ['p:p1'], 'en'))).toEqual([
      ['p:p1', ['g', 'a']],
      ['a:r1', ['b', 'f']],
      ['p:p2', ['e', 'd']],
      ['', ['c']],
    ]);
  });

  it('gives one group for "none", also when nothing is left', () => {
    expect(applyListView([], base, ['x'], 'en')).toEqual([{ key: '', items: [] }]);
  });
});
