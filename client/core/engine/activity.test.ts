import { describe, expect, it } from 'vitest';
import type { JsonValue } from '../model/records';
import { useTestEngines } from '../testing/fixtures/engines';
import {
  makeArea,
  makeComment,
  makeHeading,
  makeItem,
  makeProject,
  richTextDoc,
} from '../testing/fixtures/rows';
import {
  type ActivityAction,
  activityChanges,
  buildActivityEvent,
  type DerivedActivity,
  deriveActivity,
} from './activity';

const engine = useTestEngines();

const item = makeItem('i1', {
  projectId: 'p1',
  headingId: 'h1',
  body: richTextDoc('a'),
  links: [{ uri: 'x', title: 't' }],
});
const put = (kind: string, after: JsonValue, before: JsonValue): ActivityAction => ({
  kind,
  payload: after,
  inverse: { kind, payload: before },
});

describe('deriveActivity', () => {
  it.each<[string, ActivityAction, DerivedActivity | undefined]>([
    [
      'a creation',
      { kind: 'item.put', payload: item, inverse: { kind: 'item.remove', payload: { id: 'i1' } } },
      { subjectType: 'item', subjectId: 'i1', op: 'create', changes: [] },
    ],
    [
      'a hard delete',
      { kind: 'item.remove', payload: { id: 'i1' }, inverse: { kind: 'item.put', payload: item } },
      { subjectType: 'item', subjectId: 'i1', op: 'delete', changes: [] },
    ],
    [
      'a hard delete without id',
      { kind: 'item.remove', payload: {}, inverse: { kind: 'item.put', payload: item } },
      undefined,
    ],
    [
      'a soft delete',
      put('item.put', { ...item, deletedAt: 't', title: 'also' }, item),
      { subjectType: 'item', subjectId: 'i1', op: 'delete', changes: [] },
    ],
    [
      'a restore',
      put('project.put', makeProject('p1'), { ...makeProject('p1'), deletedAt: 't' }),
      { subjectType: 'project', subjectId: 'p1', op: 'restore', changes: [] },
    ],
    [
      'an empty deletedAt, which does not count',
      put('item.put', { ...item, deletedAt: '' }, item),
      undefined,
    ],
    [
      'an edit of the notes',
      put('item.put', { ...item, body: richTextDoc('b') }, item),
      {
        subjectType: 'item',
        subjectId: 'i1',
        op: 'update',
        changes: [{ field: 'body', from: null, to: null }],
      },
    ],
    [
      'a move to another project clearing the heading',
      put('item.put', { ...item, projectId: 'p2', headingId: null, order: 'k' }, item),
      {
        subjectType: 'item',
        subjectId: 'i1',
        op: 'update',
        changes: [
          { field: 'projectId', from: 'p1', to: 'p2' },
          { field: 'headingId', from: 'h1', to: null },
        ],
      },
    ],
    [
      'a change of order alone',
      put('item.put', { ...item, order: 'zz', updatedAt: 'later' }, item),
      undefined,
    ],
    [
      'a map value with its members reordered',
      put('item.put', { ...item, links: [{ title: 't', uri: 'x' }] }, item),
      {
        subjectType: 'item',
        subjectId: 'i1',
        op: 'update',
        changes: [{ field: 'links', from: [{ uri: 'x', title: 't' }], to: [{ title: 't', uri: 'x' }] }],
      },
    ],
    ['an untracked area field', put('area.put', makeArea('a1', { order: 'b' }), makeArea('a1')), undefined],
    [
      'an area rename',
      put('area.put', makeArea('a1', { name: 'Home' }), makeArea('a1')),
      {
        subjectType: 'area',
        subjectId: 'a1',
        op: 'update',
        changes: [{ field: 'name', from: 'a1', to: 'Home' }],
      },
    ],
    [
      'a heading',
      put('heading.put', makeHeading('h1', 'p1', { title: 'new' }), makeHeading('h1', 'p1')),
      undefined,
    ],
    [
      'a comment',
      put('comment.put', makeComment('c1', 'i1', { body: richTextDoc('x') }), makeComment('c1', 'i1')),
      undefined,
    ],
    [
      'a reminder removal',
      {
        kind: 'reminder.remove',
        payload: { id: 'r1' },
        inverse: { kind: 'reminder.put', payload: { id: 'r1' } },
      },
      undefined,
    ],
    ['a kind that is neither put nor remove', put('item.series', item, item), undefined],
  ])('%s', (_name, action, expected) => {
    expect(deriveActivity(action)).toEqual(expected);
  });
});

describe('activityChanges', () => {
  it('compares tracked fields in their order, absent values as null, numbers against texts as different', () => {
    const before = makeProject('p1', { archived: true, completedAt: '2025-01-02T00:00:00.000Z' });
    const after = makeProject('p1', { name: 'Renamed', workflowId: 'board' });
    expect(activityChanges('project', before, after)).toEqual([
      { field: 'name', from: 'p1', to: 'Renamed' },
      { field: 'workflowId', from: 'simple', to: 'board' },
      { field: 'completedAt', from: '2025-01-02T00:00:00.000Z', to: null },
      { field: 'archived', from: true, to: null },
    ]);
    expect(activityChanges('item', { priority: 1 } as never, { priority: '1' } as never)).toEqual([
      { field: 'priority', from: 1, to: '1' },
    ]);
  });
});

describe('buildActivityEvent', () => {
  it('builds the row, with the transaction id only when given', () => {
    const derived: DerivedActivity = { subjectType: 'item', subjectId: 'i1', op: 'create', changes: [] };
    const stamp = { id: 'e1', at: '2025-01-01T10:00:00.000Z', actorId: null, actor: 'user' };
    expect(buildActivityEvent(derived, stamp)).toEqual({
      id: 'e1',
      subjectType: 'item',
      subjectId: 'i1',
      actorId: null,
      actor: 'user',
      op: 'create',
      changes: [],
      createdAt: stamp.at,
      updatedAt: stamp.at,
    });
    expect(buildActivityEvent(derived, { ...stamp, transactionId: 'tx' }).transactionId).toBe('tx');
  });
});

describe('the recorder', () => {
  async function events(made: ReturnType<typeof engine>) {
    const rows = await made.ctx.db.activity.toArray();
    return rows
      .sort((a, b) => (a.id < b.id ? -1 : 1))
      .map((row) => ({
        subject: row.subjectId,
        op: row.op,
        changes: row.changes.map((change) => change.field),
      }));
  }

  it('records the completion of the item only, not the occurrence it creates', async () => {
    const made = engine();
    const open = makeItem('i1');
    const completed = { ...open, state: 'done', completedAt: '2025-01-01T10:00:05.000Z' };
    await made.bus.dispatch({
      kind: 'item.series',
      payload: { item: completed, next: makeItem('n1') },
      inverse: { kind: 'item.series', payload: { item: open, removeNext: 'n1' } },
      transactionId: 'tx',
    });
    const rows = await made.ctx.db.activity.toArray();
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({
      subjectId: 'i1',
      op: 'update',
      transactionId: 'tx',
      changes: [
        { field: 'state', from: 'todo', to: 'done' },
        { field: 'completedAt', from: null, to: '2025-01-01T10:00:05.000Z' },
      ],
    });
    expect(await made.ctx.db.syncOutbox.get(`activity:${rows[0]?.id}`)).toBeDefined();
  });

  it('records one event per item of a deleted and restored subtree, and none for its other rows', async () => {
    const made = engine();
    const rows = [
      { table: 'items', row: makeItem('parent') },
      { table: 'items', row: makeItem('child', { parentId: 'parent' }) },
      { table: 'comments', row: makeComment('c1', 'parent') },
      { table: 'items', row: makeItem('only-in-payload') },
    ];
    const marked = rows.map((entry) => ({
      ...entry,
      row: { ...entry.row, deletedAt: 't', deletionGroup: 'g' },
    }));
    const read = rows.slice(0, 3);
    await made.bus.dispatch({
      kind: 'recovery.put',
      payload: marked,
      inverse: { kind: 'recovery.put', payload: read },
    });
    await made.bus.dispatch({
      kind: 'recovery.put',
      payload: read,
      inverse: { kind: 'recovery.put', payload: marked },
    });
    expect(await events(made)).toEqual([
      { subject: 'parent', op: 'delete', changes: [] },
      { subject: 'child', op: 'delete', changes: [] },
      { subject: 'parent', op: 'restore', changes: [] },
      { subject: 'child', op: 'restore', changes: [] },
    ]);
  });

  it('records nothing for undo and redo', async () => {
    const made = engine();
    await made.bus.dispatch({
      kind: 'item.put',
      payload: makeItem('i1'),
      inverse: { kind: 'item.remove', payload: { id: 'i1' } },
    });
    await made.bus.undo();
    await made.bus.redo();
    expect(await events(made)).toEqual([{ subject: 'i1', op: 'create', changes: [] }]);
  });
});
