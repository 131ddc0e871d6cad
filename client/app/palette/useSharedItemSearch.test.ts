// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { computed, effectScope, nextTick, ref } from 'vue';
import type { Item } from '@core';
import { makeItem } from '@core/testing';
import { useSharedItemSearch } from './useSharedItemSearch';

interface FakeScope {
  items: Item[];
  fail?: boolean;
  gate?: Promise<void>;
  listeners: Array<() => void>;
}

async function* pagesOf<T>(rows: Promise<T[]>): AsyncGenerator<T[]> {
  const page = await rows;
  if (page.length > 0) yield page;
}

function setup(scopes: Record<string, FakeScope>, options: { open?: boolean; completed?: boolean } = {}) {
  const ids = ref(Object.keys(scopes));
  const open = ref(options.open ?? true);
  const completed = ref(options.completed ?? false);
  const engineFor = vi.fn((id: string) => {
    const scope = scopes[id]!;
    const read = async <T>(value: T): Promise<T> => {
      await scope.gate;
      if (scope.fail) throw new Error('unreadable');
      return value;
    };
    return {
      ctx: {
        items: { all: () => read(scope.items) },
        comments: { livePages: () => pagesOf(read([])) },
        attachments: { livePages: () => pagesOf(read([])) },
      },
      bus: {
        onChange(listener: () => void) {
          scope.listeners.push(listener);
          return () => scope.listeners.splice(scope.listeners.indexOf(listener), 1);
        },
      },
    } as never;
  });
  const scopeRecords = computed(() => ids.value.map((id) => ({ id, name: `Name ${id}` })));
  const scope = effectScope();
  const search = scope.run(() =>
    useSharedItemSearch(completed, open, {
      scopes: { aggregateIds: computed(() => ids.value), scopes: scopeRecords as never },
      engineFor,
    }),
  )!;
  return { search, ids, open, completed, scope, engineFor };
}

const settle = async () => {
  for (let i = 0; i < 5; i += 1) await nextTick();
  await new Promise((resolve) => setTimeout(resolve, 0));
};
const titles = (search: ReturnType<typeof setup>['search']) => search.rows.value.map((row) => row.item.title);

describe('useSharedItemSearch', () => {
  it('lists the open items of every workspace; completed ones only with the flag', async () => {
    const { search, completed } = setup({
      w1: {
        items: [
          makeItem('a', { title: 'A' }),
          makeItem('b', { title: 'B', completedAt: '2025-01-01T08:00:00.000Z' }),
        ],
        listeners: [],
      },
      w2: { items: [makeItem('c', { title: 'C' })], listeners: [] },
    });
    await settle();
    expect(titles(search)).toEqual(['A', 'C']);
    expect(search.rows.value[0]!.scopeName).toBe('Name w1');
    completed.value = true;
    await settle();
    expect(titles(search)).toEqual(['A', 'B', 'C']);
  });

  it('a workspace that fails leaves the others listed and sets the error; retry reloads', async () => {
    const failing: FakeScope = { items: [makeItem('x', { title: 'X' })], fail: true, listeners: [] };
    const { search } = setup({ w1: failing, w2: { items: [makeItem('c', { title: 'C' })], listeners: [] } });
    await settle();
    expect(titles(search)).toEqual(['C']);
    expect(search.error.value).toBe(true);
    failing.fail = false;
    search.retry();
    await settle();
    expect(titles(search)).toEqual(['X', 'C']);
    expect(search.error.value).toBe(false);
  });

  it('a slow older load never replaces a newer one', async () => {
    let release!: () => void;
    const slow: FakeScope = {
      items: [makeItem('old', { title: 'Old' })],
      gate: new Promise((resolve) => (release = resolve)),
      listeners: [],
    };
    const { search } = setup({ w1: slow });
    await settle();
    slow.gate = undefined;
    slow.items = [makeItem('new', { title: 'New' })];
    slow.listeners.forEach((listener) => listener());
    await settle();
    expect(titles(search)).toEqual(['New']);
    release();
    await settle();
    expect(titles(search)).toEqual(['New']);
    expect(search.loading.value).toBe(false);
  });

  it('reads nothing while closed and nothing applies after removal', async () => {
    let release!: () => void;
    const scope: FakeScope = { items: [makeItem('a', { title: 'A' })], listeners: [] };
    const { search, open, engineFor, scope: owner } = setup({ w1: scope }, { open: false });
    await settle();
    expect(titles(search)).toEqual([]);
    expect(engineFor).not.toHaveBeenCalled();
    open.value = true;
    await settle();
    expect(titles(search)).toEqual(['A']);
    open.value = false;
    await settle();
    expect(titles(search)).toEqual([]);
    expect(scope.listeners).toHaveLength(0);
    open.value = true;
    await settle();
    scope.gate = new Promise((resolve) => (release = resolve));
    scope.items = [makeItem('b', { title: 'B' })];
    scope.listeners.forEach((listener) => listener());
    owner.stop();
    release();
    await settle();
    expect(titles(search)).toEqual(['A']);
    expect(scope.listeners).toHaveLength(0);
  });
});
