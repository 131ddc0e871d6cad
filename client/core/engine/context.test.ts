import { Dexie } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { LocalDatabase } from '../db/localDatabase';
import { createFakeLocks } from '../testing/fakeLocks';
import { dropDatabase, openTestDatabase, uniqueDatabaseName } from '../testing/fixtures/databases';
import { makeItem } from '../testing/fixtures/rows';
import { createEngineContext, writeLockName } from './context';

const databases: LocalDatabase[] = [];

async function freshDatabase(): Promise<LocalDatabase> {
  const db = await openTestDatabase('context');
  databases.push(db);
  return db;
}

afterEach(async () => {
  await Promise.all(databases.splice(0).map(dropDatabase));
});

function gate(): { wait: Promise<void>; open: () => void } {
  let open!: () => void;
  const wait = new Promise<void>((resolve) => {
    open = resolve;
  });
  return { wait, open };
}

describe('runMutation', () => {
  it('runs jobs one at a time in call order, and a failing job releases the queue', async () => {
    const ctx = createEngineContext({ db: await freshDatabase(), locks: null });
    const events: string[] = [];
    const first = gate();
    const a = ctx.runMutation(async () => {
      events.push('a start');
      await first.wait;
      events.push('a end');
      return 'a';
    });
    const b = ctx.runMutation(async () => {
      events.push('b');
      throw new Error('b failed');
    });
    const c = ctx.runMutation(() => {
      events.push('c');
      return 'c';
    });
    await Promise.resolve();
    first.open();
    await expect(a).resolves.toBe('a');
    await expect(b).rejects.toThrow('b failed');
    await expect(c).resolves.toBe('c');
    expect(events).toEqual(['a start', 'a end', 'b', 'c']);
  });

  it('runs the job outside the transaction of its caller', async () => {
    const db = await freshDatabase();
    const ctx = createEngineContext({ db, locks: null });
    let pending!: Promise<unknown>;
    await db.transaction('rw', db.items, async () => {
      await db.items.put(makeItem('outer'));
      pending = ctx.runMutation(async () => {
        const inner = Dexie.currentTransaction;
        await db.transaction('rw', [db.items, db.actions], () => db.items.put(makeItem('inner')));
        return inner;
      });
    });
    expect(await pending).toBeFalsy();
    expect((await db.items.toArray()).map((row) => row.id).sort()).toEqual(['inner', 'outer']);
  });

  it('holds the write lock of its database, and engines of two databases do not wait for each other', async () => {
    const locks = createFakeLocks();
    const own = createEngineContext({ db: await freshDatabase(), locks });
    const shared = createEngineContext({ db: await freshDatabase(), locks });
    const slow = gate();
    const ownJob = own.runMutation(async () => {
      expect(locks.held(writeLockName(own.db.name))).toBe(1);
      await slow.wait;
    });
    await expect(shared.runMutation(() => 'workspace done')).resolves.toBe('workspace done');
    slow.open();
    await ownJob;
    expect(locks.requestedNames()).toEqual([
      `corvane-write:${own.db.name}`,
      `corvane-write:${shared.db.name}`,
    ]);
    expect(locks.held(writeLockName(own.db.name))).toBe(0);
  });

  it('serialises without a lock manager, also across two contexts of one database', async () => {
    const name = uniqueDatabaseName('context');
    const first = createEngineContext({ dbName: name, locks: null });
    const second = createEngineContext({ dbName: name, locks: null });
    databases.push(first.db, second.db);
    const events: string[] = [];
    const slow = gate();
    const a = first.runMutation(async () => {
      events.push('first start');
      await slow.wait;
      events.push('first end');
    });
    const b = second.runMutation(() => {
      events.push('second');
    });
    await new Promise((resolve) => setTimeout(resolve, 10));
    slow.open();
    await Promise.all([a, b]);
    expect(events).toEqual(['first start', 'first end', 'second']);
  });

  it('names the default database "corvane" and its lock corvane-write:corvane', () => {
    const ctx = createEngineContext({ locks: null });
    expect(ctx.db.name).toBe('corvane');
    expect(writeLockName(ctx.db.name)).toBe('corvane-write:corvane');
    ctx.db.close();
  });
});
