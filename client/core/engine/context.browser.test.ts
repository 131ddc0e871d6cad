import { afterEach, describe, expect, it } from 'vitest';
import type { LocalDatabase } from '../db/localDatabase';
import { dropDatabase, uniqueDatabaseName } from '../testing/fixtures/databases';
import { makeItem } from '../testing/fixtures/rows';
import { createEngineContext, type EngineContext, writeLockName } from './context';

const contexts: EngineContext[] = [];

function context(dbName: string): EngineContext {
  const ctx = createEngineContext({ dbName });
  contexts.push(ctx);
  return ctx;
}

afterEach(async () => {
  const databases = new Map<string, LocalDatabase>(contexts.splice(0).map((ctx) => [ctx.db.name, ctx.db]));
  for (const ctx of databases.values()) ctx.close();
  await Promise.all([...databases.values()].map(dropDatabase));
});

async function heldLocks(): Promise<string[]> {
  const state = await navigator.locks.query();
  return (state.held ?? []).flatMap((lock) => (lock.name ? [lock.name] : []));
}

describe('runMutation on Web Locks', () => {
  it('serialises two contexts of one database through the write lock and lets other databases run', async () => {
    const name = uniqueDatabaseName('locks');
    const first = context(name);
    const second = context(name);
    const other = context(uniqueDatabaseName('locks'));
    const events: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    let started!: () => void;
    const firstStarted = new Promise<void>((resolve) => {
      started = resolve;
    });
    let heldDuringFirst: string[] = [];
    const a = first.runMutation(async () => {
      events.push('first start');
      heldDuringFirst = await heldLocks();
      started();
      await gate;
      await first.items.put(makeItem('from-first'));
      events.push('first end');
    });
    const b = second.runMutation(async () => {
      events.push('second');
      return second.items.get('from-first');
    });
    await firstStarted;
    await other.runMutation(() => events.push('other database'));
    release();
    await a;
    expect((await b)?.id).toBe('from-first');
    expect(events).toEqual(['first start', 'other database', 'first end', 'second']);
    expect(heldDuringFirst).toContain(writeLockName(name));
    expect(await heldLocks()).not.toContain(writeLockName(name));
  });
});
