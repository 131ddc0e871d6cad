import { afterEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { closeScopeEngine, engineForScope, type Item } from '@core';
import { makeArea, makeItem, makeProject } from '@core/testing';
import { useScopeContent } from './useScopeContent';

let count = 0;
const opened: string[] = [];
afterEach(() => {
  vi.restoreAllMocks();
  opened.splice(0).forEach(closeScopeEngine);
});

async function seeded(items: Item[]) {
  const scopeId = `content-${++count}`;
  opened.push(scopeId);
  const { ctx } = engineForScope(scopeId);
  await ctx.items.putMany(items);
  await ctx.projects.putMany([makeProject('p', { name: 'P' }), makeProject('q', { name: 'Q', areaId: 'a' })]);
  await ctx.areas.putMany([makeArea('a', { name: 'A' }), makeArea('b', { name: 'B', parentId: 'a' })]);
  return scopeId;
}

function start(source: ReturnType<typeof ref<string>>) {
  const scope = effectScope();
  const content = scope.run(() => useScopeContent(source))!;
  return { content, stop: () => scope.stop() };
}

const titles = (items: readonly Item[]) => items.map((item) => item.title);

describe('useScopeContent', () => {
  it('reads the workspace, derives its loose rows and follows every change of its engine', async () => {
    const scopeId = await seeded([
      makeItem('b', { title: 'Second', order: 'C' }),
      makeItem('a', { title: 'First', order: 'B' }),
      makeItem('done', { title: 'Done', completedAt: '2025-01-01T00:00:00.000Z' }),
      makeItem('in-p', { title: 'In P', projectId: 'p' }),
    ]);
    const { content, stop } = start(ref(scopeId));
    expect(content.loaded.value).toBe(false);
    await vi.waitFor(() => expect(content.loaded.value).toBe(true));
    expect(titles(content.looseItems.value)).toEqual(['First', 'Second']);
    expect(content.looseProjects.value.map((project) => project.id)).toEqual(['p']);
    expect(content.topAreas.value.map((area) => area.id)).toEqual(['a']);
    await content.addItem({ title: 'Third' });
    await vi.waitFor(() => expect(titles(content.looseItems.value)).toContain('Third'));
    await content.complete('a');
    await vi.waitFor(() => expect(titles(content.looseItems.value)).toEqual(['Second', 'Third']));
    stop();
    await content.uncomplete('a');
    await nextTick();
    // The listener went with the page: a later change is not read.
    expect(titles(content.looseItems.value)).toEqual(['Second', 'Third']);
  });

  it('keeps what it shows when a read fails, and applies only the newest of overlapping reads', async () => {
    const scopeId = await seeded([makeItem('a', { title: 'First' })]);
    const { content, stop } = start(ref(scopeId));
    await vi.waitFor(() => expect(content.loaded.value).toBe(true));
    const items = engineForScope(scopeId).ctx.items;
    const real = items.all.bind(items);
    const all = vi.spyOn(items, 'all').mockRejectedValueOnce(new Error('closed'));
    await content.reload();
    expect(titles(content.items.value)).toEqual(['First']);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    all
      .mockImplementationOnce(async () => {
        await held;
        return [makeItem('stale', { title: 'Stale' })];
      })
      .mockImplementation(real);
    const slow = content.reload();
    await items.putMany([makeItem('b', { title: 'Second' })]);
    await content.reload();
    release();
    await slow;
    expect(titles(content.items.value).sort()).toEqual(['First', 'Second']);
    stop();
  });

  it('switches workspace, and writes nothing without one', async () => {
    const first = await seeded([makeItem('a', { title: 'Here' })]);
    const second = await seeded([makeItem('b', { title: 'There' })]);
    const source = ref(first);
    const { content, stop } = start(source);
    await vi.waitFor(() => expect(titles(content.items.value)).toEqual(['Here']));
    source.value = second;
    await nextTick();
    expect(content.loaded.value).toBe(false);
    await vi.waitFor(() => expect(titles(content.items.value)).toEqual(['There']));
    source.value = '';
    await vi.waitFor(() => expect(content.items.value).toEqual([]));
    expect(content.loaded.value).toBe(true);
    expect(await content.addItem({ title: 'Nowhere' })).toBeNull();
    expect(await content.complete('b')).toBeNull();
    expect((await engineForScope(second).ctx.items.get('b'))?.completedAt ?? null).toBeNull();
    stop();
  });
});
