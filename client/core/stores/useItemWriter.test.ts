import { afterEach, describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
import { closeScopeEngine, engineForScope } from '../accounts/scopeEngines';
import type { AppEngine } from '../engine/engine';
import type { Item } from '../model/records';
import type { ItemWriter } from '../ops/itemWriter';
import { makeItem } from '../testing/fixtures/rows';
import { useStoreEngines } from '../testing/fixtures/stores';
import { useItemsStore } from './items';
import { useItemWriter } from './useItemWriter';

const installed = useStoreEngines();
const opened: string[] = [];
afterEach(() => {
  for (const id of opened.splice(0)) closeScopeEngine(id);
});

let scopes = 0;
/** A fresh workspace engine with its own database, closed after the test. */
function workspace(): { id: string; engine: AppEngine } {
  const id = `w-writer-${++scopes}-${Date.now()}`;
  opened.push(id);
  return { id, engine: engineForScope(id) };
}

type Target = 'installed' | 'workspace';

/** A writer over one engine holding the items given, with the other engine left empty. */
function writerOver(target: Target): { writer: ItemWriter; engine: AppEngine } {
  const own = installed();
  if (target === 'installed') return { writer: useItemWriter(), engine: own };
  const shared = workspace();
  return { writer: useItemWriter(shared.id), engine: shared.engine };
}

interface WriteCase {
  name: string;
  seed?: Partial<Item>;
  write(writer: ItemWriter): Promise<unknown>;
  /** Whether the stored row shows the write. */
  applied(row: Item): boolean;
}

const WRITES: WriteCase[] = [
  {
    name: 'update',
    write: (w) => w.update('a', { title: 'renamed' }),
    applied: (row) => row.title === 'renamed',
  },
  { name: 'complete', write: (w) => w.complete('a'), applied: (row) => typeof row.completedAt === 'string' },
  {
    name: 'uncomplete',
    seed: { completedAt: '2025-01-01T09:00:00.000Z' },
    write: (w) => w.uncomplete('a'),
    applied: (row) => row.completedAt === undefined,
  },
  {
    name: 'schedule',
    write: (w) => w.schedule('a', '2026-05-01'),
    applied: (row) => row.scheduledFor === '2026-05-01',
  },
  { name: 'someday', write: (w) => w.setSomeday('a', true), applied: (row) => row.someday === true },
  { name: 'evening', write: (w) => w.setEvening('a', true), applied: (row) => row.evening === true },
  {
    name: 'repeat',
    write: (w) => w.setRecurrence('a', { freq: 'daily', timeZone: 'UTC' }),
    applied: (row) => row.recurrence?.freq === 'daily',
  },
  {
    name: 'assign',
    write: (w) => w.assign('a', 'u-2', 'u-1'),
    applied: (row) => row.assigneeId === 'u-2' && row.assignedById === 'u-1',
  },
  {
    name: 'reorder',
    write: (w) => w.reorder('a', 'M', 'N'),
    applied: (row) => row.order > 'M' && row.order < 'N',
  },
  {
    name: 'add a reminder',
    write: (w) => w.addReminder('a', '2026-05-01T08:00:00.000Z'),
    applied: (row) => row.reminders?.length === 1,
  },
  {
    name: 'remove a reminder',
    seed: { reminders: [{ id: 'r1', at: '2026-05-01T08:00:00.000Z' }] },
    write: (w) => w.removeReminder('a', 'r1'),
    applied: (row) => row.reminders?.length === 0,
  },
  {
    name: 'link',
    write: (w) => w.link('a', { uri: 'https://example.com/plan' }),
    applied: (row) => row.links?.[0]?.uri === 'https://example.com/plan',
  },
  {
    name: 'unlink',
    seed: { links: [{ uri: 'https://example.com/plan' }] },
    write: (w) => w.unlink('a', 'https://example.com/plan'),
    applied: (row) => row.links?.length === 0,
  },
  { name: 'remove', write: (w) => w.remove('a'), applied: (row) => typeof row.deletedAt === 'string' },
];

const TARGETS: Target[] = ['installed', 'workspace'];

describe.each(TARGETS)('the item writer of the %s engine', (target) => {
  it.each(WRITES)('$name applies, undoes and redoes as one step, and reaches the outbox', async (write) => {
    const { writer, engine } = writerOver(target);
    await engine.ctx.items.put(makeItem('a', { order: 'B', ...write.seed }));
    const read = async () => (await engine.ctx.items.get('a'))!;
    const ticket = async () => (await engine.ctx.db.syncOutbox.get('items:a'))?.version;
    const before = await ticket();
    const start = writer.historyOrder();

    await write.write(writer);
    expect(write.applied(await read())).toBe(true);
    const written = await ticket();
    expect(written).toBeDefined();
    expect(written).not.toBe(before);
    expect(writer.historyOrder()).not.toBe(start);

    await writer.undo();
    expect(write.applied(await read())).toBe(false);
    expect(writer.historyOrder()).toBe(start);
    expect(await ticket()).not.toBe(written);

    await writer.redo();
    expect(write.applied(await read())).toBe(true);
  });

  it('creates an item that one undo withdraws', async () => {
    const { writer, engine } = writerOver(target);
    const made = await writer.create({ title: 'Call the plumber' });
    expect(await engine.ctx.db.syncOutbox.get(`items:${made.id}`)).toBeDefined();
    await writer.undo();
    expect((await engine.ctx.items.get(made.id))?.deletedAt).toEqual(expect.any(String));
    await writer.redo();
    expect((await engine.ctx.items.get(made.id))?.deletedAt).toBeUndefined();
  });

  it('undoes the writes of one transaction together', async () => {
    const { writer, engine } = writerOver(target);
    await engine.ctx.items.putMany([makeItem('a', { order: 'B' }), makeItem('b', { order: 'D' })]);
    const start = writer.historyOrder();
    const transactionId = writer.transaction();
    await writer.schedule('a', '2026-05-01', { transactionId });
    await writer.update('b', { priority: 'high' }, { transactionId });
    await writer.undo();
    expect(await engine.ctx.items.get('a')).not.toHaveProperty('scheduledFor', '2026-05-01');
    expect(await engine.ctx.items.get('b')).not.toHaveProperty('priority', 'high');
    expect(writer.historyOrder()).toBe(start);
    await writer.redo();
    expect(await engine.ctx.items.get('a')).toHaveProperty('scheduledFor', '2026-05-01');
    expect(await engine.ctx.items.get('b')).toHaveProperty('priority', 'high');
  });

  it("tells its listeners of its engine's changes only", async () => {
    const { writer, engine } = writerOver(target);
    await engine.ctx.items.put(makeItem('a'));
    const changed: string[][] = [];
    const off = writer.onChange((notice) => changed.push([...(notice.ids.get('items') ?? [])]));
    await writer.update('a', { title: 'renamed' });
    off();
    await writer.update('a', { title: 'again' });
    expect(changed).toEqual([['a']]);
  });
});

describe('the writer a component asks for', () => {
  it('writes to the database its scope names at the time of each write', async () => {
    const own = installed();
    const shared = workspace();
    await own.ctx.items.put(makeItem('a', { title: 'own' }));
    await shared.engine.ctx.items.put(makeItem('a', { title: 'shared' }));
    const scope = ref<string | null>(null);
    const writer = useItemWriter(scope);

    await writer.update('a', { title: 'own, renamed' });
    scope.value = shared.id;
    await writer.update('a', { title: 'shared, renamed' });

    expect((await own.ctx.items.get('a'))?.title).toBe('own, renamed');
    expect((await shared.engine.ctx.items.get('a'))?.title).toBe('shared, renamed');
  });

  it("is the installed engine's writer the items store spreads", async () => {
    const own = installed();
    await own.ctx.items.put(makeItem('a'));
    const items = useItemsStore();
    await items.reload();
    await items.setSomeday('a', true);
    await vi.waitFor(() => expect(items.byId.get('a')?.someday).toBe(true));
    await useItemWriter().undo();
    await vi.waitFor(() => expect(items.byId.get('a')?.someday).toBeUndefined());
  });
});
