import { describe, expect, it, vi } from 'vitest';
import { orderKeyBetween } from '../kernel/orderKeys';
import type { Item, SyncedRow } from '../model/records';
import { RECOVERY_TABLES } from '../model/tables';
import { isLive } from '../repo/repositories';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { makeComment, makeHeading, makeItem, makeProject } from '../testing/fixtures/rows';
import {
  addReminder,
  assignItem,
  completeItem,
  createItem,
  type NewItemInput,
  removeItem,
  removeReminder,
  reorderItem,
  scheduleItem,
  setEvening,
  setRecurrence,
  setSomeday,
  uncompleteItem,
  unlinkItem,
  linkItem,
  updateItem,
  type ItemPatch,
} from './items';
import { removeRecords, restoreDeleted } from './recovery';
import { occurrenceId } from './recurrence';

const engine = useTestEngines();

/** The engine clock starts at 10:00 UTC on 1 January 2025, 11:00 in Berlin. */
const TODAY = '2025-01-01';

async function stored(made: TestEngine, id: string): Promise<Item> {
  const row = await made.ctx.items.get(id);
  if (row === undefined) throw new Error(`no stored item ${id}`);
  return row;
}

describe('createItem', () => {
  it.each<[string, NewItemInput, Partial<Item>, string[]]>([
    [
      'an unplaced item goes to the inbox with the defaults',
      { title: '  Buy milk  ' },
      {
        title: 'Buy milk',
        type: 'task',
        state: 'todo',
        order: 'V',
        inbox: true,
        source: 'manual',
        createdBy: 'user',
      },
      ['scheduledFor', 'someday', 'evening', 'headingId'],
    ],
    [
      'a due alone takes it out of the inbox',
      { title: 'Pay', dueAt: '2025-01-05T09:00:00.000Z' },
      { inbox: false, dueAt: '2025-01-05T09:00:00.000Z' },
      ['scheduledFor'],
    ],
    [
      'evening without a day is today, and someday is ignored',
      { title: 'Read', evening: true, someday: true },
      { evening: true, scheduledFor: TODAY, inbox: false },
      ['someday'],
    ],
    [
      'an instant is stored as its local day',
      { title: 'Call', scheduledFor: '2025-03-01T23:30:00.000Z' },
      { scheduledFor: '2025-03-02', inbox: false },
      [],
    ],
    [
      'a day given as null stays null',
      { title: 'Later', scheduledFor: null },
      { scheduledFor: null, inbox: true },
      [],
    ],
    ['someday on', { title: 'Trip', someday: true }, { someday: true, inbox: false }, ['evening']],
    [
      'a heading without a project is dropped',
      { title: 'Loose', headingId: 'h1', areaId: 'a1' },
      { areaId: 'a1', inbox: false },
      ['headingId'],
    ],
    [
      'a project on the board workflow starts in its first state and keeps the heading',
      { title: 'Card', projectId: 'board', headingId: 'h1' },
      { projectId: 'board', headingId: 'h1', state: 'backlog', inbox: false },
      [],
    ],
    [
      'a deleted project still gives its workflow',
      { title: 'Card', projectId: 'gone-board' },
      { state: 'backlog' },
      [],
    ],
    ['a missing project counts as simple', { title: 'Card', projectId: 'ghost' }, { state: 'todo' }, []],
    [
      'given values win',
      {
        title: 'X',
        id: 'given',
        type: 'idea',
        state: 'done',
        source: 'brain_dump',
        inbox: true,
        projectId: 'board',
      },
      { id: 'given', type: 'idea', state: 'done', source: 'brain_dump', inbox: true },
      [],
    ],
  ])('%s', async (_name, input, expected, absent) => {
    const made = engine();
    await made.ctx.projects.put(makeProject('board', { workflowId: 'linear' }));
    await made.ctx.projects.put(
      makeProject('gone-board', { workflowId: 'linear', deletedAt: '2024-12-01T00:00:00.000Z' }),
    );
    const row = await createItem(made, input);
    const saved = await stored(made, row.id);
    expect(saved).toMatchObject({
      ...expected,
      createdAt: made.clock.nowIso(),
      updatedAt: made.clock.nowIso(),
    });
    for (const name of absent) expect(saved).not.toHaveProperty(name);
  });

  it('appends after the live siblings only', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('a', { projectId: 'p1', order: 'k' }));
    await made.ctx.items.put(makeItem('b', { projectId: 'p1', order: 'x', deletedAt: TODAY }));
    await made.ctx.items.put(makeItem('c', { projectId: 'p1', parentId: 'a', order: 'z' }));
    const row = await createItem(made, { title: 'new', projectId: 'p1' });
    expect(row.order).toBe(orderKeyBetween('k', null));
  });

  it.each([
    ['a digit outside the alphabet', 'k!'],
    ['a trailing zero digit', 'k0'],
  ])('places a new item past a sibling whose key has %s, and logs it once', async (_case, bad) => {
    const made = engine();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      await made.ctx.items.put(makeItem('good', { order: 'k' }));
      await made.ctx.items.put(makeItem(`bad-${bad}`, { order: bad }));
      const first = await createItem(made, { title: 'first' });
      const second = await createItem(made, { title: 'second' });
      expect(first.order).toBe(orderKeyBetween('k', null));
      expect(second.order! > first.order!).toBe(true);
      expect(warn.mock.calls.filter(([text]) => String(text).startsWith('[core]'))).toHaveLength(1);
    } finally {
      warn.mockRestore();
    }
  });

  it('gives creations started together distinct keys in their order', async () => {
    const made = engine();
    const rows = await Promise.all(
      ['one', 'two', 'three'].map((title) => createItem(made, { title, projectId: 'p1' })),
    );
    const orders = rows.map((row) => row.order);
    expect(new Set(orders).size).toBe(3);
    expect([...orders].sort()).toEqual(orders);
  });
});

describe('updateItem', () => {
  it.each<[string, Partial<Item>, ItemPatch, Partial<Item>, string[]]>([
    [
      'moving a top-level item to another project drops its heading and appends it there',
      { projectId: 'p1', headingId: 'h1', inbox: false, order: 'a' },
      { projectId: 'p2' },
      { projectId: 'p2', headingId: null, order: orderKeyBetween('m', null) },
      [],
    ],
    [
      'moving with an explicit order keeps that order',
      { projectId: 'p1', inbox: false, order: 'a' },
      { projectId: 'p2', order: 'B' },
      { projectId: 'p2', order: 'B' },
      [],
    ],
    [
      'clearing the project does not return the item to the inbox',
      { projectId: 'p1', inbox: false },
      { projectId: null },
      { projectId: null, inbox: false },
      [],
    ],
    [
      'a legacy row gets its inbox flag at its first change',
      {},
      { title: 'renamed' },
      { title: 'renamed', inbox: true },
      [],
    ],
    [
      'a legacy placed row is not in the inbox, even after clearing',
      { projectId: 'p1' },
      { projectId: null },
      { inbox: false },
      [],
    ],
    [
      'an instant is scheduled on its local day',
      { inbox: true },
      { scheduledFor: '2025-03-01T23:30:00.000Z' },
      { scheduledFor: '2025-03-02', inbox: false },
      [],
    ],
    [
      'an unparsable day becomes null',
      { scheduledFor: '2025-01-09' },
      { scheduledFor: 'soon' },
      { scheduledFor: null },
      [],
    ],
    [
      'an explicit inbox value wins over placement',
      { inbox: false },
      { dueAt: '2025-01-05T09:00:00.000Z', inbox: true },
      { inbox: true },
      [],
    ],
    [
      'a member given as undefined is cleared',
      { priority: 'high' },
      { priority: undefined },
      {},
      ['priority'],
    ],
  ])('%s', async (_name, extra, patch, expected, absent) => {
    const made = engine();
    await made.ctx.items.put(makeItem('in-p2', { projectId: 'p2', order: 'm' }));
    await made.ctx.items.put(makeItem('i1', extra));
    const result = await updateItem(made, 'i1', patch);
    const saved = await stored(made, 'i1');
    expect(result).toEqual(saved);
    expect(saved).toMatchObject(expected);
    for (const name of absent) expect(saved).not.toHaveProperty(name);
  });
});

describe('operations that patch an item', () => {
  type Run = (made: TestEngine) => Promise<Item>;
  it.each<[string, Partial<Item>, Run, Partial<Item>, string[]]>([
    ['assignItem', {}, (m) => assignItem(m, 'i1', 'u2', 'u1'), { assigneeId: 'u2', assignedById: 'u1' }, []],
    [
      'assignItem without assigner',
      {},
      (m) => assignItem(m, 'i1', 'u2'),
      { assigneeId: 'u2', assignedById: null },
      [],
    ],
    [
      'assignItem to nobody',
      { assigneeId: 'u2', assignedById: 'u1' },
      (m) => assignItem(m, 'i1', null, 'u1'),
      { assigneeId: null, assignedById: null },
      [],
    ],
    [
      'linkItem moves a link with the same uri to the end with its new values',
      { links: [{ uri: 'https://a.example', title: 'A' }, { uri: 'https://b.example' }] },
      (m) => linkItem(m, 'i1', { uri: ' https://a.example ', title: ' New ' }),
      { links: [{ uri: 'https://b.example' }, { uri: 'https://a.example', title: 'New' }] },
      [],
    ],
    [
      'unlinkItem may leave an empty list',
      { links: [{ uri: 'https://a.example' }] },
      (m) => unlinkItem(m, 'i1', 'https://a.example'),
      { links: [] },
      [],
    ],
    [
      'uncompleteItem reopens in the first state of the board',
      { projectId: 'board', state: 'done', completedAt: '2025-01-01T09:00:00.000Z' },
      (m) => uncompleteItem(m, 'i1'),
      { state: 'backlog' },
      ['completedAt'],
    ],
    [
      'scheduleItem on a day leaves evening and someday',
      { evening: true, someday: true },
      (m) => scheduleItem(m, 'i1', '2025-02-03'),
      { scheduledFor: '2025-02-03', evening: false, someday: false, inbox: false },
      [],
    ],
    [
      'scheduleItem with no day keeps someday',
      { scheduledFor: '2025-02-03', evening: true, someday: true },
      (m) => scheduleItem(m, 'i1', null),
      { scheduledFor: null, evening: false, someday: true },
      [],
    ],
    [
      'setSomeday on leaves the evening and keeps the day',
      { scheduledFor: '2025-02-03', evening: true },
      (m) => setSomeday(m, 'i1', true),
      { someday: true, evening: false, scheduledFor: '2025-02-03' },
      [],
    ],
    ['setSomeday off', { someday: true }, (m) => setSomeday(m, 'i1', false), { someday: false }, []],
    [
      'setEvening on plans today',
      { someday: true },
      (m) => setEvening(m, 'i1', true),
      { evening: true, someday: false, scheduledFor: TODAY },
      [],
    ],
    [
      'setEvening off keeps the day',
      { evening: true, scheduledFor: TODAY },
      (m) => setEvening(m, 'i1', false),
      { evening: false, scheduledFor: TODAY },
      [],
    ],
    [
      'setRecurrence fills the device zone',
      {},
      (m) => setRecurrence(m, 'i1', { freq: 'daily' }),
      { recurrence: { freq: 'daily', timeZone: 'Europe/Berlin' } },
      [],
    ],
    [
      'setRecurrence keeps the rule zone',
      {},
      (m) => setRecurrence(m, 'i1', { freq: 'weekly', timeZone: 'Asia/Tokyo' }),
      { recurrence: { freq: 'weekly', timeZone: 'Asia/Tokyo' } },
      [],
    ],
    [
      'setRecurrence null',
      { recurrence: { freq: 'daily' } },
      (m) => setRecurrence(m, 'i1', null),
      { recurrence: null },
      [],
    ],
    [
      'removeReminder keeps the others',
      {
        reminders: [
          { id: 'r1', at: '2025-01-02T08:00:00.000Z' },
          { id: 'r2', at: '2025-01-03T08:00:00.000Z' },
        ],
      },
      (m) => removeReminder(m, 'i1', 'r1'),
      { reminders: [{ id: 'r2', at: '2025-01-03T08:00:00.000Z' }] },
      [],
    ],
  ])('%s', async (_name, extra, run, expected, absent) => {
    const made = engine();
    await made.ctx.projects.put(makeProject('board', { workflowId: 'linear' }));
    await made.ctx.items.put(makeItem('i1', extra));
    const result = await run(made);
    const saved = await stored(made, 'i1');
    expect(result).toEqual(saved);
    expect(saved).toMatchObject(expected);
    for (const name of absent) expect(saved).not.toHaveProperty(name);
  });

  it('addReminder appends an entry with a new id', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('i1', { reminders: [{ id: 'r1', at: '2025-01-02T08:00:00.000Z' }] }));
    const row = await addReminder(made, 'i1', '2025-01-04T08:00:00.000Z');
    expect(row.reminders).toEqual([
      { id: 'r1', at: '2025-01-02T08:00:00.000Z' },
      { id: expect.stringMatching(/^[0-9A-HJKMNP-TV-Z]{26}$/), at: '2025-01-04T08:00:00.000Z' },
    ]);
  });

  it.each<[string, string | null, string | null, (order: string) => boolean]>([
    ['between two keys', 'b', 'd', (order) => order > 'b' && order < 'd'],
    ['at the front', null, 'b', (order) => order < 'b'],
    ['after equal keys, before the next sibling', 'd', 'd', (order) => order > 'd' && order < 'f'],
    [
      'after neighbours read out of order, before the next sibling',
      'd',
      'b',
      (order) => order > 'd' && order < 'f',
    ],
    ['after the last sibling when nothing is above', 'f', 'f', (order) => order > 'f'],
  ])('reorderItem %s', async (_name, before, after, fits) => {
    const made = engine();
    for (const [id, order] of [
      ['s1', 'b'],
      ['s2', 'd'],
      ['s3', 'd'],
      ['s4', 'f'],
      ['other', 'e'],
    ] as const) {
      await made.ctx.items.put(makeItem(id, { projectId: id === 'other' ? 'p2' : 'p1', order }));
    }
    await made.ctx.items.put(makeItem('i1', { projectId: 'p1', order: 'a' }));
    const row = await reorderItem(made, 'i1', before, after);
    expect(fits(row.order)).toBe(true);
    expect(row.projectId).toBe('p1');
  });
});

describe('failures', () => {
  type Run = (made: TestEngine) => Promise<unknown>;
  it.each<[string, Run]>([
    ['updateItem: no item nope', (m) => updateItem(m, 'nope', { title: 'x' })],
    ['updateItem: no item nope', (m) => assignItem(m, 'nope', 'u1')],
    ['updateItem: no item nope', (m) => scheduleItem(m, 'nope', TODAY)],
    ['reorderItem: no item nope', (m) => reorderItem(m, 'nope', 'a', 'a')],
    ['updateItem: no item nope', (m) => setSomeday(m, 'nope', true)],
    ['updateItem: no item nope', (m) => setEvening(m, 'nope', true)],
    ['updateItem: no item nope', (m) => setRecurrence(m, 'nope', { freq: 'daily' })],
    ['completeItem: no item nope', (m) => completeItem(m, 'nope')],
    ['uncompleteItem: no item nope', (m) => uncompleteItem(m, 'nope')],
    ['linkItem: no item nope', (m) => linkItem(m, 'nope', { uri: 'https://a.example' })],
    ['linkItem: invalid link ftp://a.example', (m) => linkItem(m, 'i1', { uri: 'ftp://a.example' })],
    ['unlinkItem: no item nope', (m) => unlinkItem(m, 'nope', 'https://a.example')],
    ['addReminder: no item nope', (m) => addReminder(m, 'nope', '2025-01-02T08:00:00.000Z')],
    ['removeReminder: no item nope', (m) => removeReminder(m, 'nope', 'r1')],
    ['Record is unavailable', (m) => removeItem(m, 'nope')],
    ['Record is unavailable', (m) => removeItem(m, 'gone')],
    ['Invalid recurrence weekdays', (m) => completeItem(m, 'bad-rule')],
  ])('%s', async (message, run) => {
    const made = engine();
    await made.ctx.items.put(makeItem('i1'));
    await made.ctx.items.put(makeItem('gone', { deletedAt: '2024-12-01T00:00:00.000Z', deletionGroup: 'g' }));
    await made.ctx.items.put(makeItem('bad-rule', { recurrence: { freq: 'weekly', weekdays: [9] } }));
    const before = await made.ctx.db.items.toArray();
    await expect(run(made)).rejects.toThrow(new Error(message));
    expect(await made.ctx.db.items.toArray()).toEqual(before);
    expect(await made.ctx.db.actions.count()).toBe(0);
    expect(made.bus.canUndo).toBe(false);
  });
});

describe('completeItem', () => {
  const DAILY = { freq: 'daily' as const, timeZone: 'Europe/Berlin' };

  it('keeps the first completion time and places the item at the given order', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('i1', { projectId: 'board', state: 'review', order: 'a' }));
    await made.ctx.projects.put(makeProject('board', { workflowId: 'linear' }));
    const first = await completeItem(made, 'i1', 'z');
    expect(await stored(made, 'i1')).toMatchObject({
      state: 'done',
      completedAt: made.clock.nowIso(),
      order: 'z',
    });
    made.clock.advance(60_000);
    const again = await completeItem(made, 'i1');
    expect(again.completedAt).toBe(first.completedAt);
    expect((await stored(made, 'i1')).completedAt).toBe(first.completedAt);
  });

  it('creates the next occurrence, withdraws it on undo and revives it when completed again', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('i1', { scheduledFor: TODAY, recurrence: DAILY }));
    const next = occurrenceId('i1');
    await completeItem(made, 'i1');
    expect(await stored(made, next)).toMatchObject({
      scheduledFor: '2025-01-02',
      recurrenceParentId: 'i1',
      state: 'todo',
    });

    made.clock.advance(1000);
    await made.bus.undo();
    expect((await stored(made, 'i1')).completedAt).toBeUndefined();
    expect(isLive(await stored(made, next))).toBe(false);

    made.clock.advance(1000);
    await completeItem(made, 'i1');
    const revived = await stored(made, next);
    expect(isLive(revived)).toBe(true);
    expect(revived).toMatchObject({ scheduledFor: '2025-01-02', recurrenceParentId: 'i1' });
    expect(revived).not.toHaveProperty('completedAt');

    made.clock.advance(1000);
    await made.bus.undo();
    expect(isLive(await stored(made, next))).toBe(false);
    await made.bus.redo();
    expect(isLive(await stored(made, next))).toBe(true);
  });

  it('makes no occurrence when the user deleted it earlier', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('i1', { scheduledFor: TODAY, recurrence: DAILY }));
    await made.ctx.items.put(
      makeItem(occurrenceId('i1'), { deletedAt: '2024-12-31T10:00:00.000Z', deletionGroup: 'g' }),
    );
    await completeItem(made, 'i1');
    expect((await stored(made, 'i1')).completedAt).toBe(made.clock.nowIso());
    expect(isLive(await stored(made, occurrenceId('i1')))).toBe(false);
  });

  it('keeps an edited next occurrence on undo', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('i1', { scheduledFor: TODAY, recurrence: DAILY }));
    await completeItem(made, 'i1');
    made.clock.advance(1000);
    await updateItem(made, occurrenceId('i1'), { title: 'edited' }, { undoable: false });
    await made.bus.undo();
    expect((await stored(made, 'i1')).completedAt).toBeUndefined();
    expect(await stored(made, occurrenceId('i1'))).toMatchObject({ title: 'edited' });
    expect(isLive(await stored(made, occurrenceId('i1')))).toBe(true);
  });
});

/** The live rows of the tables a soft delete touches, without the members every write changes. */
async function liveRows(made: TestEngine): Promise<Record<string, SyncedRow[]>> {
  const tables: Record<string, SyncedRow[]> = {};
  for (const table of RECOVERY_TABLES) {
    const rows = await made.ctx.db.table<SyncedRow, string>(table).toArray();
    tables[table] = rows.filter(isLive).map((row) => {
      const copy = { ...row };
      delete copy.updatedAt;
      delete copy._fieldTimes;
      return copy;
    });
  }
  return tables;
}

describe('undo and redo', () => {
  type Run = (made: TestEngine) => Promise<unknown>;
  it.each<[string, Run]>([
    ['createItem', (m) => createItem(m, { title: 'new', projectId: 'p1', headingId: 'h1' })],
    ['updateItem', (m) => updateItem(m, 'i1', { title: 'renamed', projectId: 'p2' })],
    ['assignItem', (m) => assignItem(m, 'i1', 'u2', 'u1')],
    ['linkItem', (m) => linkItem(m, 'i1', { uri: 'https://b.example' })],
    ['unlinkItem', (m) => unlinkItem(m, 'i1', 'https://a.example')],
    ['completeItem', (m) => completeItem(m, 'i1', 'z')],
    ['uncompleteItem', (m) => uncompleteItem(m, 'done')],
    ['scheduleItem', (m) => scheduleItem(m, 'i1', null)],
    ['reorderItem', (m) => reorderItem(m, 'i1', 'a', 'a')],
    ['setSomeday', (m) => setSomeday(m, 'i1', true)],
    ['setEvening', (m) => setEvening(m, 'i1', true)],
    ['setRecurrence', (m) => setRecurrence(m, 'i1', { freq: 'monthly' })],
    ['addReminder', (m) => addReminder(m, 'i1', '2025-01-04T08:00:00.000Z')],
    ['removeReminder', (m) => removeReminder(m, 'i1', 'r1')],
    ['removeItem', (m) => removeItem(m, 'i1')],
    ['removeRecords', (m) => removeRecords(m, [{ table: 'projects', id: 'p1' }])],
    ['restoreDeleted', (m) => restoreDeleted(m, 'items', 'gone')],
  ])('%s', async (_name, run) => {
    const made = engine();
    const { ctx, clock } = made;
    await ctx.projects.put(makeProject('p1'));
    await ctx.headings.put(makeHeading('h1', 'p1'));
    await ctx.items.put(
      makeItem('i1', {
        projectId: 'p1',
        headingId: 'h1',
        inbox: false,
        scheduledFor: TODAY,
        recurrence: { freq: 'daily', timeZone: 'Europe/Berlin' },
        links: [{ uri: 'https://a.example' }],
        reminders: [{ id: 'r1', at: '2025-01-01T17:00:00.000Z' }],
      }),
    );
    await ctx.items.put(makeItem('sub', { parentId: 'i1', order: 'a' }));
    await ctx.comments.put(makeComment('c1', 'i1'));
    await ctx.items.put(makeItem('done', { state: 'done', completedAt: '2024-12-31T10:00:00.000Z' }));
    await ctx.items.put(makeItem('gone', { deletedAt: '2024-12-31T10:00:00.000Z', deletionGroup: 'g' }));
    const before = await liveRows(made);
    clock.advance(1000);
    await run(made);
    const after = await liveRows(made);
    expect(after).not.toEqual(before);
    clock.advance(1000);
    await made.bus.undo();
    expect(await liveRows(made)).toEqual(before);
    clock.advance(1000);
    await made.bus.redo();
    expect(await liveRows(made)).toEqual(after);
  });
});
