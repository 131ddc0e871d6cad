import { describe, expect, it, vi } from 'vitest';
import { snapshotTables } from '../testing/fixtures/backups';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { FIXTURE_TIME, makeArea, makeComment, makeItem, makeProject } from '../testing/fixtures/rows';
import { restoreLegacyBackup, validateLegacyBackup } from './legacyBackup';

const newEngine = useTestEngines();
const NOW = '2025-01-02T00:00:00.000Z';
const NOW_MS = Date.parse(NOW);
const INVALID = 'backup: invalid or duplicate record';

type Row = Record<string, unknown>;

function legacyDoc(lists: Partial<Record<string, unknown>> = {}): Record<string, unknown> {
  return {
    version: 1,
    exportedAt: '2024-12-31T00:00:00.000Z',
    areas: [makeArea('area-1')],
    projects: [makeProject('project-1', { areaId: 'area-1' })],
    items: [makeItem('item-1', { projectId: 'project-1' }), makeItem('item-2', { parentId: 'item-1' })],
    comments: [makeComment('comment-1', 'item-1')],
    ...lists,
  };
}

function withItems(...extra: unknown[]): Record<string, unknown> {
  return legacyDoc({ items: [makeItem('item-1'), ...extra] });
}

function engineAt(time = NOW): TestEngine {
  const engine = newEngine();
  engine.clock.set(time);
  return engine;
}

describe('validateLegacyBackup', () => {
  it.each<[string, unknown, string]>([
    ['a text', 'backup', 'backup: not an object'],
    ['null', null, 'backup: not an object'],
    ['a missing version', { areas: [], projects: [], items: [] }, 'backup: unsupported version undefined'],
    ['version 2', { ...legacyDoc(), version: 2 }, 'backup: unsupported version 2'],
    ['version "1"', { ...legacyDoc(), version: '1' }, 'backup: unsupported version 1'],
    ['items missing', { version: 1, areas: [], projects: [] }, 'backup: missing areas/projects/items arrays'],
    ['headings as a text', legacyDoc({ headings: 'none' }), 'backup: invalid record list'],
  ])('refuses %s', (_name, doc, message) => {
    expect(() => validateLegacyBackup(doc, NOW_MS)).toThrow(message);
  });

  it('accepts null optional lists and one id in two different lists', () => {
    const doc = legacyDoc({
      headings: null,
      comments: null,
      attachments: undefined,
      areas: [makeArea('shared-id')],
      projects: [makeProject('shared-id', { areaId: 'shared-id' })],
      items: [],
    });
    expect(() => validateLegacyBackup(doc, NOW_MS)).not.toThrow();
  });

  it('accepts 100,000 rows in a list and refuses one more', () => {
    const rows = Array.from({ length: 100_000 }, (_, index) => makeArea(`a${index}`));
    expect(() =>
      validateLegacyBackup(legacyDoc({ areas: rows, projects: [], items: [], comments: [] }), NOW_MS),
    ).not.toThrow();
    rows.push(makeArea('one-more'));
    expect(() =>
      validateLegacyBackup(legacyDoc({ areas: rows, projects: [], items: [], comments: [] }), NOW_MS),
    ).toThrow('backup: invalid record list');
  });

  it('accepts a change time up to five minutes past the clock', () => {
    const edge = new Date(NOW_MS + 5 * 60_000).toISOString();
    expect(() =>
      validateLegacyBackup(withItems(makeItem('item-x', { updatedAt: edge })), NOW_MS),
    ).not.toThrow();
  });
});

/** Each of these documents breaks one record rule; the table is run against a real database. */
const BAD_ROWS: [string, Record<string, unknown>][] = [
  ['an entry that is not an object', withItems(null)],
  ['an empty id', withItems(makeItem(''))],
  ['an id with a space', withItems(makeItem('has space'))],
  ['an id repeated in its list', withItems(makeItem('item-1'))],
  ['a member named __proto__', withItems(JSON.parse('{"__proto__": {"admin": true}}') as Row)],
  ['a member named constructor', withItems({ ...makeItem('item-x'), constructor: 'x' })],
  ['no updatedAt', withItems({ ...makeItem('item-x'), updatedAt: undefined })],
  ['an updatedAt that is no date', withItems(makeItem('item-x', { updatedAt: 'yesterday' }))],
  ['an updatedAt without milliseconds', withItems(makeItem('item-x', { updatedAt: '2025-01-01T10:00:00Z' }))],
  [
    'an updatedAt with an offset',
    withItems(makeItem('item-x', { updatedAt: '2025-01-01T10:00:00.000+00:00' })),
  ],
  ['an updatedAt on February 30', withItems(makeItem('item-x', { updatedAt: '2025-02-30T10:00:00.000Z' }))],
  [
    'an updatedAt six minutes ahead',
    withItems(makeItem('item-x', { updatedAt: '2025-01-02T00:06:00.000Z' })),
  ],
  ['an updatedAt in the year 9999', withItems(makeItem('item-x', { updatedAt: '9999-12-31T23:59:59.999Z' }))],
  ['a createdAt that is no date', withItems(makeItem('item-x', { createdAt: 'soon' }))],
  ['an item without a title', withItems({ ...makeItem('item-x'), title: 7 })],
  ['a project without a name', legacyDoc({ projects: [{ ...makeProject('project-1'), name: null }] })],
  [
    'a body with a script link',
    withItems(
      makeItem('item-x', {
        body: {
          type: 'doc',
          content: [
            { type: 'text', text: 'x', marks: [{ type: 'link', attrs: { href: 'javascript:alert(1)' } }] },
          ],
        },
      }),
    ),
  ],
  ['a body that is a text', withItems({ ...makeItem('item-x'), body: 'plain' })],
  ['tags that are not texts', withItems({ ...makeItem('item-x'), tags: [1, 2] })],
  [
    'a parent cycle',
    withItems(makeItem('item-x', { parentId: 'item-y' }), makeItem('item-y', { parentId: 'item-x' })),
  ],
  ['a missing parent', withItems(makeItem('item-x', { parentId: 'nowhere' }))],
  ['an item in a project not in the file', withItems(makeItem('item-x', { projectId: 'nowhere' }))],
  ['a comment whose item is not in the file', legacyDoc({ comments: [makeComment('comment-1', 'nowhere')] })],
  [
    'an attachment with no owner',
    legacyDoc({
      attachments: [
        {
          id: 'att-1',
          filename: 'a.txt',
          mime: 'text/plain',
          checksum: 'sha256:00',
          updatedAt: FIXTURE_TIME,
        },
      ],
    }),
  ],
];

describe('restoreLegacyBackup', () => {
  it.each(BAD_ROWS)('refuses %s and leaves the database as it was', async (_name, doc) => {
    const engine = engineAt();
    await engine.ctx.db.items.put(makeItem('local-1', { title: 'mine' }));
    const before = await snapshotTables(engine.ctx.db);
    await expect(restoreLegacyBackup(engine.ctx, doc)).rejects.toThrow(INVALID);
    expect(await snapshotTables(engine.ctx.db)).toEqual(before);
  });

  it('writes the rows in table order with outbox tickets, and nothing the second time', async () => {
    const engine = engineAt();
    const db = engine.ctx.db;
    const doc = legacyDoc();
    expect(await restoreLegacyBackup(engine.ctx, doc)).toEqual({ imported: 5 });
    expect(await db.items.get('item-2')).toMatchObject({ parentId: 'item-1', updatedAt: FIXTURE_TIME });
    expect((await db.syncOutbox.toArray()).map((ticket) => ticket.id).sort()).toEqual([
      'areas:area-1',
      'comments:comment-1',
      'items:item-1',
      'items:item-2',
      'projects:project-1',
    ]);
    expect(await restoreLegacyBackup(engine.ctx, doc)).toEqual({ imported: 0 });
  });

  it('keeps a local row as new as the backup row, and takes one a millisecond newer', async () => {
    const engine = engineAt();
    const db = engine.ctx.db;
    await db.items.bulkPut([
      makeItem('same', { title: 'local same' }),
      makeItem('older', { title: 'local older' }),
      { ...makeItem('unstamped', { title: 'local unstamped' }), updatedAt: undefined } as never,
    ]);
    const newer = '2025-01-01T10:00:00.001Z';
    const doc = legacyDoc({
      items: [
        makeItem('same', { title: 'backup same' }),
        makeItem('older', { title: 'backup older', updatedAt: newer }),
        makeItem('unstamped', { title: 'backup unstamped' }),
      ],
      comments: [],
    });
    expect(await restoreLegacyBackup(engine.ctx, doc)).toEqual({ imported: 3 });
    expect((await db.items.get('same'))?.title).toBe('local same');
    expect((await db.items.get('older'))?.title).toBe('backup older');
    expect((await db.items.get('unstamped'))?.title).toBe('local unstamped');
  });

  it('brings back a row deleted locally before the backup row changed', async () => {
    const engine = engineAt();
    const db = engine.ctx.db;
    await db.items.put(
      makeItem('item-1', { deletedAt: '2025-01-01T09:00:00.000Z', updatedAt: '2025-01-01T09:00:00.000Z' }),
    );
    await restoreLegacyBackup(engine.ctx, legacyDoc({ items: [makeItem('item-1')], comments: [] }));
    expect((await db.items.get('item-1'))?.deletedAt).toBeUndefined();
  });

  it('rolls the whole merge back when a write fails midway', async () => {
    const engine = engineAt();
    const before = await snapshotTables(engine.ctx.db);
    const put = vi.spyOn(engine.ctx.items, 'put').mockRejectedValueOnce(new Error('disk full'));
    await expect(restoreLegacyBackup(engine.ctx, legacyDoc())).rejects.toThrow('disk full');
    put.mockRestore();
    expect(await snapshotTables(engine.ctx.db)).toEqual(before);
  });
});
