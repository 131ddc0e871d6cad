import { describe, expect, it } from 'vitest';
import type { Asset, Attachment, SyncedRow } from '../model/records';
import type { RecoveryTableName } from '../model/tables';
import { isLive } from '../repo/repositories';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import {
  FIXTURE_TIME,
  makeArea,
  makeComment,
  makeHeading,
  makeItem,
  makeProject,
} from '../testing/fixtures/rows';
import { removeItem } from './items';
import { removeRecord, removeRecords, restoreDeleted } from './recovery';

const engine = useTestEngines();

const stamped = { createdAt: FIXTURE_TIME, updatedAt: FIXTURE_TIME };

function attachment(id: string, owner: { itemId?: string; commentId?: string }): Attachment {
  return {
    id,
    itemId: owner.itemId ?? null,
    commentId: owner.commentId ?? null,
    filename: `${id}.png`,
    mime: 'image/png',
    size: 1,
    checksum: `sha256:${'0'.repeat(64)}`,
    storageKey: null,
    thumbKey: null,
    status: 'local',
    ...stamped,
  };
}

function icon(id: string, owner: { projectId?: string; areaId?: string }): Asset {
  return {
    id,
    kind: 'icon',
    projectId: owner.projectId ?? null,
    areaId: owner.areaId ?? null,
    mime: 'image/png',
    size: 1,
    checksum: `sha256:${'0'.repeat(64)}`,
    storageKey: null,
    status: 'local',
    ...stamped,
  };
}

async function row(made: TestEngine, table: RecoveryTableName, id: string): Promise<SyncedRow> {
  const found = await made.ctx.db.table<SyncedRow, string>(table).get(id);
  if (found === undefined) throw new Error(`no row ${table} ${id}`);
  return found;
}

async function liveIds(made: TestEngine, table: RecoveryTableName): Promise<string[]> {
  const rows = await made.ctx.db.table<SyncedRow, string>(table).toArray();
  return rows
    .filter(isLive)
    .map((r) => r.id)
    .sort();
}

/**
 * Area a1 with sub-area a2, project p1 in a1 with sub-project p2, heading
 * h1, items, a subtask, a comment with a reply, attachments, icons, and an
 * item deleted earlier (with a live child of its own).
 */
async function fillArea(made: TestEngine): Promise<void> {
  const { ctx } = made;
  await ctx.areas.put(makeArea('a1'));
  await ctx.areas.put(makeArea('a2', { parentId: 'a1' }));
  await ctx.areas.put(makeArea('other-area'));
  await ctx.projects.put(makeProject('p1', { areaId: 'a1' }));
  await ctx.projects.put(makeProject('p2', { parentId: 'p1' }));
  await ctx.headings.put(makeHeading('h1', 'p1'));
  await ctx.items.put(makeItem('i1', { projectId: 'p1', headingId: 'h1' }));
  await ctx.items.put(makeItem('i1-sub', { parentId: 'i1' }));
  await ctx.items.put(makeItem('i2', { areaId: 'a2' }));
  await ctx.items.put(makeItem('i3', { projectId: 'p2' }));
  await ctx.items.put(makeItem('outside', { areaId: 'other-area' }));
  await ctx.items.put(
    makeItem('old', { projectId: 'p1', deletedAt: '2024-12-01T00:00:00.000Z', deletionGroup: 'old-group' }),
  );
  await ctx.items.put(makeItem('old-sub', { parentId: 'old' }));
  await ctx.comments.put(makeComment('c1', 'i1'));
  await ctx.comments.put(makeComment('c1-reply', 'i1', { parentId: 'c1' }));
  await ctx.attachments.put(attachment('t-item', { itemId: 'i1' }));
  await ctx.attachments.put(attachment('t-comment', { commentId: 'c1' }));
  await ctx.assets.put(icon('icon-p1', { projectId: 'p1' }));
  await ctx.assets.put(icon('icon-a1', { areaId: 'a1' }));
}

describe('removeRecords', () => {
  it('marks an area subtree with one time and one group, leaving earlier deletions alone', async () => {
    const made = engine();
    await fillArea(made);
    made.clock.advance(5000);
    const first = await removeRecord(made, 'areas', 'a1');
    const t = made.clock.nowIso();
    expect(first).toMatchObject({ id: 'a1', deletedAt: t, updatedAt: t });
    const group = first.deletionGroup;
    expect(group).toMatch(/^[0-9A-HJKMNP-TV-Z]{26}$/);

    const marked: [RecoveryTableName, string][] = [
      ['areas', 'a1'],
      ['areas', 'a2'],
      ['projects', 'p1'],
      ['projects', 'p2'],
      ['headings', 'h1'],
      ['items', 'i1'],
      ['items', 'i1-sub'],
      ['items', 'i2'],
      ['items', 'i3'],
      ['comments', 'c1'],
      ['comments', 'c1-reply'],
      ['attachments', 't-item'],
      ['attachments', 't-comment'],
      ['assets', 'icon-p1'],
      ['assets', 'icon-a1'],
    ];
    for (const [table, id] of marked) {
      expect(await row(made, table, id)).toMatchObject({ deletedAt: t, deletionGroup: group });
    }
    expect(await row(made, 'items', 'old')).toMatchObject({ deletionGroup: 'old-group' });
    expect(await liveIds(made, 'items')).toEqual(['old-sub', 'outside']);
    expect(await liveIds(made, 'areas')).toEqual(['other-area']);
    const tickets = await made.ctx.db.syncOutbox.toArray();
    for (const [table, id] of marked)
      expect(tickets.some((ticket) => ticket.id === `${table}:${id}`)).toBe(true);
  });

  it('leaves the items of a deleted heading untouched', async () => {
    const made = engine();
    await fillArea(made);
    await removeRecords(made, [{ table: 'headings', id: 'h1' }]);
    expect(isLive(await row(made, 'headings', 'h1'))).toBe(false);
    expect(await row(made, 'items', 'i1')).toMatchObject({ headingId: 'h1' });
    expect(isLive(await row(made, 'items', 'i1'))).toBe(true);
  });

  it('passes the transaction id on, so one undo restores removals made together', async () => {
    const made = engine();
    await fillArea(made);
    await removeItem(made, 'i2', { transactionId: 'tx' });
    await removeItem(made, 'i3', { transactionId: 'tx' });
    expect(await liveIds(made, 'items')).not.toContain('i2');
    await made.bus.undo();
    expect(await liveIds(made, 'items')).toEqual(expect.arrayContaining(['i2', 'i3']));
  });

  it.each<[string, { table: RecoveryTableName; id: string }[]]>([
    ['a missing root', [{ table: 'items', id: 'ghost' }]],
    [
      'roots already deleted',
      [
        { table: 'items', id: 'old' },
        { table: 'items', id: 'old' },
      ],
    ],
    ['no roots', []],
  ])('fails for %s and writes nothing', async (_name, roots) => {
    const made = engine();
    await fillArea(made);
    await expect(removeRecords(made, roots)).rejects.toThrow(new Error('Record is unavailable'));
    expect(await made.ctx.db.actions.count()).toBe(0);
  });

  it('refuses a table outside the subtree tables', async () => {
    const made = engine();
    await expect(
      removeRecords(made, [{ table: 'reminders' as RecoveryTableName, id: 'r1' }]),
    ).rejects.toThrow(new Error('Invalid recovery table'));
  });
});

describe('restoreDeleted', () => {
  it('restores a subtask with its deleted parent and project from other groups, not the rest of those groups', async () => {
    const made = engine();
    const { ctx } = made;
    await ctx.projects.put(makeProject('p1'));
    await ctx.headings.put(makeHeading('h1', 'p1'));
    await ctx.items.put(makeItem('parent', { projectId: 'p1' }));
    await ctx.items.put(makeItem('sub', { parentId: 'parent', projectId: 'p1' }));
    await ctx.items.put(makeItem('sibling', { projectId: 'p1' }));
    made.clock.advance(1000);
    await removeItem(made, 'sub');
    made.clock.advance(1000);
    await removeItem(made, 'parent');
    made.clock.advance(1000);
    await removeRecord(made, 'projects', 'p1');
    made.clock.advance(1000);

    await restoreDeleted(made, 'items', 'sub');
    expect(await liveIds(made, 'items')).toEqual(['parent', 'sub']);
    expect(await liveIds(made, 'projects')).toEqual(['p1']);
    expect(await liveIds(made, 'headings')).toEqual([]);
    const restored = await row(made, 'items', 'sub');
    expect(restored).not.toHaveProperty('deletedAt');
    expect(restored).not.toHaveProperty('deletionGroup');

    const [action] = await ctx.db.actions.orderBy('createdAt').reverse().limit(1).toArray();
    const order = (action?.payload as { table: string; row: SyncedRow }[]).map((entry) => entry.row.id);
    expect(order).toEqual(['p1', 'parent', 'sub']);
  });

  it('restores the whole group of the target', async () => {
    const made = engine();
    await fillArea(made);
    await removeRecord(made, 'areas', 'a1');
    made.clock.advance(1000);
    await restoreDeleted(made, 'comments', 'c1-reply');
    expect(await liveIds(made, 'areas')).toEqual(['a1', 'a2', 'other-area']);
    expect(await liveIds(made, 'assets')).toEqual(['icon-a1', 'icon-p1']);
    expect(await liveIds(made, 'items')).toEqual(['i1', 'i1-sub', 'i2', 'i3', 'old-sub', 'outside']);
  });

  it('dispatches an empty restore for a live row without deleted owners', async () => {
    const made = engine();
    await fillArea(made);
    await restoreDeleted(made, 'items', 'i1');
    const actions = await made.ctx.db.actions.toArray();
    expect(actions.map((action) => [action.kind, action.payload])).toEqual([['recovery.put', []]]);
    expect(made.bus.canUndo).toBe(true);
  });

  it.each<[string, SyncedRow[], string]>([
    [
      'a cycle among owners',
      [
        makeItem('x', { parentId: 'y', deletedAt: FIXTURE_TIME }),
        makeItem('y', { parentId: 'x', deletedAt: FIXTURE_TIME }),
      ],
      'Recovery hierarchy contains a cycle',
    ],
    [
      'an owner that is missing',
      [makeItem('x', { projectId: 'ghost', deletedAt: FIXTURE_TIME })],
      'Recovery parent is missing',
    ],
    ['a missing target', [], 'Recovery parent is missing'],
  ])('fails for %s and writes nothing', async (_name, rows, message) => {
    const made = engine();
    for (const item of rows) await made.ctx.db.items.put(item as never);
    await expect(restoreDeleted(made, 'items', 'x')).rejects.toThrow(new Error(message));
    expect(await made.ctx.db.actions.count()).toBe(0);
  });
});
