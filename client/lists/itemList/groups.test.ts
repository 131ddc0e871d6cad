import { describe, expect, it } from 'vitest';
import { LIST_VIEW_DEFAULTS } from '../listView/defaults';
import type { ListItem, ListViewState } from '../listView/types';
import { addIntoGroup } from './addInto';
import {
  boardKeys,
  groupHeadersShown,
  placeKeys,
  reorderAllowed,
  rowDragGroup,
  shownGroups,
  statusKeys,
  type GroupSources,
} from './groups';

const item = (id: string, fields: Partial<ListItem> = {}): ListItem & { id: string } => ({
  id,
  type: 'task',
  title: id,
  state: 'todo',
  order: id,
  projectId: null,
  areaId: null,
  ...fields,
});
const state = (fields: Partial<ListViewState> = {}): ListViewState => ({
  ...LIST_VIEW_DEFAULTS,
  displayProps: [],
  ...fields,
});
const sources: GroupSources = {
  projects: [
    { id: 'p2', areaId: 'a1' },
    { id: 'p1', areaId: null },
    { id: 'p3', areaId: 'a2' },
  ],
  areas: [
    { id: 'a2', order: 'B' },
    { id: 'a1', order: 'A' },
  ],
  typeIds: ['task', 'idea'],
};
const keysOf = (groups: { key: string; items: { id: string }[] }[]) =>
  groups.map((g) => [g.key, g.items.map((i) => i.id)]);

describe('group keys', () => {
  it('reads status keys from the workflow, an unknown one as simple', () => {
    expect(statusKeys('linear')).toEqual(['backlog', 'todo', 'progress', 'review', 'done']);
    expect(statusKeys('gone')).toEqual(['todo', 'done']);
    expect(statusKeys(undefined)).toEqual(['todo', 'done']);
  });

  it.each<[ListViewState['groupBy'], string[] | undefined]>([
    ['priority', ['urgent', 'high', 'normal', 'low', '']],
    ['type', ['task', 'idea']],
    ['project', ['p1', 'p2', 'p3', '']],
    ['area', ['a1', 'a2', '']],
    ['status', ['todo', 'done']],
    ['place', undefined],
  ])('board keys for %s', (groupBy, keys) => {
    expect(boardKeys(groupBy, sources)).toEqual(keys);
  });

  it('orders places: none, loose projects, each area with its projects', () => {
    expect(placeKeys(sources.projects, sources.areas)).toEqual(['', 'p:p1', 'a:a1', 'p:p2', 'a:a2', 'p:p3']);
  });
});

describe('shown groups', () => {
  const show = (
    items: ReturnType<typeof item>[],
    fields: Partial<ListViewState>,
    extra: { board?: boolean; sections?: { id: string; title: string }[] } = {},
  ) =>
    shownGroups({
      items,
      state: state(fields),
      board: extra.board ?? false,
      sections: extra.sections,
      sources,
      locale: 'en',
    });

  it('drops empty place groups and puts no place first', () => {
    const items = [item('x', { projectId: 'p3' }), item('y'), item('z', { areaId: 'a1' })];
    expect(keysOf(show(items, { groupBy: 'place' }).groups)).toEqual([
      ['', ['y']],
      ['a:a1', ['z']],
      ['p:p3', ['x']],
    ]);
  });

  it('shows every board column while empty columns are on, only filled ones when off', () => {
    const items = [item('x', { priority: 'high' })];
    expect(show(items, { groupBy: 'priority', layout: 'board' }, { board: true }).groups).toHaveLength(5);
    expect(keysOf(show(items, { groupBy: 'priority', showEmpty: false }, { board: true }).groups)).toEqual([
      ['high', ['x']],
    ]);
  });

  const sections = [
    { id: 'h1', title: 'One' },
    { id: 'h2', title: 'Two' },
  ];
  it('puts items of unknown headings in the section without, and hides empty headings only under a filter', () => {
    const items = [item('x', { headingId: 'h1', type: 'idea' }), item('y', { headingId: 'gone' })];
    const plain = show(items, { groupBy: 'heading' }, { sections });
    expect(keysOf(plain.groups)).toEqual([
      ['', ['y']],
      ['h1', ['x']],
      ['h2', []],
    ]);
    expect(plain).toMatchObject({ headingMode: true, listSections: true, noMatches: false });
    expect(keysOf(show(items, { groupBy: 'heading', filterType: 'idea' }, { sections }).groups)).toEqual([
      ['h1', ['x']],
    ]);
  });

  it('reports no matches when a filter leaves nothing, and not for an empty list', () => {
    expect(show([item('x')], { filterType: 'idea' }).noMatches).toBe(true);
    expect(show([], { filterType: 'idea' }).noMatches).toBe(false);
  });

  it.each<[ListViewState['groupBy'], number, boolean]>([
    ['type', 1, false],
    ['type', 2, true],
    ['day', 1, true],
    ['place', 1, true],
    ['none', 1, false],
  ])('headers for %s with %i group(s): %s', (groupBy, count, shown) => {
    expect(groupHeadersShown(groupBy, count)).toBe(shown);
  });
});

describe('reordering rules', () => {
  it.each<[string, Partial<ListViewState>, boolean, boolean, boolean]>([
    ['manual, flat, list', {}, true, false, true],
    ['by title', { sort: 'title' }, true, false, false],
    ['by type', { groupBy: 'type' }, true, false, false],
    ['by heading', { groupBy: 'heading' }, true, false, true],
    ['in a board', {}, true, true, false],
    ['without a writer', {}, false, false, false],
  ])('%s', (_name, fields, hasReorder, board, allowed) => {
    expect(reorderAllowed(state(fields), hasReorder, board)).toBe(allowed);
  });

  it('keeps place groups apart in drags', () => {
    expect(rowDragGroup('anytime', 'place', 'p:p1')).toBe('anytime:p:p1');
    expect(rowDragGroup('inbox', 'type', 'task')).toBe('inbox');
  });
});

describe('adding into a group', () => {
  const area = (id: string) => (id === 'p2' ? 'a1' : null);
  it.each<[ListViewState['groupBy'], string, object]>([
    ['type', 'idea', { tags: ['t'], type: 'idea' }],
    ['type', '', { tags: ['t'] }],
    ['status', 'done', { tags: ['t'], state: 'done' }],
    ['priority', 'high', { tags: ['t'], priority: 'high' }],
    ['priority', '', { tags: ['t'] }],
    ['project', 'p2', { tags: ['t'], projectId: 'p2', areaId: 'a1' }],
    ['project', '', { tags: ['t'], projectId: null, areaId: null }],
    ['area', 'a1', { tags: ['t'], areaId: 'a1' }],
    ['heading', '', { tags: ['t'], headingId: null }],
    ['day', '2026-01-01', { tags: ['t'] }],
  ])('%s %j', (groupBy, key, expected) => {
    const context = { tags: ['t'], priority: groupBy === 'priority' ? 'low' : undefined };
    if (context.priority === undefined) delete context.priority;
    expect(addIntoGroup(context, groupBy, key, area)).toEqual(expected);
  });
});
