import { describe, expect, it, vi } from 'vitest';
import { computed, effectScope, nextTick, shallowRef } from 'vue';
import type { AppEngine, ChangeListener, Item } from '@core';
import { makeItem } from '@core/testing';
import { useSharedTodayRows } from './useSharedTodayRows';

const NOW = new Date('2025-03-12T10:00:00.000Z');

/** A workspace engine whose reads the test answers one by one. */
function fakeEngine() {
  const listeners: ChangeListener[] = [];
  const reads: Array<(rows: Item[]) => void> = [];
  const engine = {
    ctx: { items: { all: () => new Promise<Item[]>((resolve) => reads.push(resolve)) } },
    bus: {
      onChange(listener: ChangeListener) {
        listeners.push(listener);
        return () => listeners.splice(listeners.indexOf(listener), 1);
      },
    },
  } as unknown as AppEngine;
  return {
    engine,
    reads,
    notify: () => listeners.forEach((listener) => listener({ tables: ['items'] } as never)),
    listenerCount: () => listeners.length,
  };
}

function harness(engines: Record<string, ReturnType<typeof fakeEngine>>, aggregate: string[]) {
  const ids = shallowRef(aggregate);
  const scope = effectScope();
  const shared = scope.run(() =>
    useSharedTodayRows({
      scopes: {
        aggregateIds: computed(() => ids.value),
        scopes: computed(() =>
          Object.keys(engines).map(
            (id) => ({ id, name: `Space ${id}`, kind: 'shared', role: 'member' }) as never,
          ),
        ),
      },
      engineFor: (id) => engines[id]!.engine,
      now: () => NOW,
    }),
  )!;
  return { shared, ids, scope };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const titles = (rows: readonly { item: Item }[]) => rows.map((row) => row.item.title);

describe('useSharedTodayRows', () => {
  it('applies only the newest load when an earlier one ends later', async () => {
    const team = fakeEngine();
    const { shared } = harness({ team }, ['team']);
    team.notify();
    expect(team.reads).toHaveLength(2);
    team.reads[1]!([makeItem('new', { title: 'Newer', scheduledFor: '2025-03-12' })]);
    await flush();
    team.reads[0]!([makeItem('old', { title: 'Older', scheduledFor: '2025-03-12' })]);
    await flush();
    expect(titles(shared.rows.value)).toEqual(['Newer']);
  });

  it('keeps what is due by today, someday included, ordered by day, order key and id', async () => {
    const team = fakeEngine();
    const { shared } = harness({ team }, ['team']);
    team.reads[0]!([
      makeItem('c', { title: 'Same day b', scheduledFor: '2025-03-12', order: 'b' }),
      makeItem('b', { title: 'Same day a, id b', scheduledFor: '2025-03-12', order: 'a' }),
      makeItem('a', { title: 'Same day a, id a', scheduledFor: '2025-03-12', order: 'a' }),
      makeItem('d', { title: 'Someday past deadline', someday: true, dueAt: '2025-03-11T09:00:00.000Z' }),
      makeItem('e', { title: 'Yesterday', scheduledFor: '2025-03-11' }),
      makeItem('f', { title: 'Tomorrow', scheduledFor: '2025-03-13' }),
      makeItem('g', { title: 'Done', scheduledFor: '2025-03-12', completedAt: '2025-03-12T08:00:00.000Z' }),
    ]);
    await flush();
    expect(titles(shared.rows.value)).toEqual([
      'Someday past deadline',
      'Yesterday',
      'Same day a, id a',
      'Same day a, id b',
      'Same day b',
    ]);
    expect(shared.rows.value[0]!.scopeName).toBe('Space team');
  });

  it('reads only the aggregate workspaces and follows changes of that set', async () => {
    const team = fakeEngine();
    const out = fakeEngine();
    const { shared, ids } = harness({ team, out }, ['team']);
    expect(out.reads).toHaveLength(0);
    expect(out.listenerCount()).toBe(0);
    team.reads[0]!([makeItem('t', { title: 'Team item', scheduledFor: '2025-03-12' })]);
    await flush();
    expect(titles(shared.rows.value)).toEqual(['Team item']);
    ids.value = [];
    await nextTick();
    await flush();
    expect(shared.rows.value).toEqual([]);
    expect(team.listenerCount()).toBe(0);
  });

  it('drops a load still running when the screen goes, and listens no more', async () => {
    const team = fakeEngine();
    const { shared, scope } = harness({ team }, ['team']);
    scope.stop();
    team.reads[0]!([makeItem('t', { title: 'Late answer', scheduledFor: '2025-03-12' })]);
    await flush();
    expect(shared.rows.value).toEqual([]);
    expect(team.listenerCount()).toBe(0);
  });

  it('keeps the rows when a workspace cannot be read', async () => {
    const team = fakeEngine();
    const { shared } = harness({ team }, ['team']);
    team.reads[0]!([makeItem('t', { title: 'Kept', scheduledFor: '2025-03-12' })]);
    await flush();
    const failing = vi.spyOn(team.engine.ctx.items, 'all').mockRejectedValue(new Error('closed'));
    team.notify();
    await flush();
    expect(failing).toHaveBeenCalled();
    expect(titles(shared.rows.value)).toEqual(['Kept']);
  });
});
