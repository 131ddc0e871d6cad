import { effect, stop } from 'vue';
import { describe, expect, it, vi } from 'vitest';
import { makeItem } from '../testing/fixtures/rows';
import { useStoreEngines } from '../testing/fixtures/stores';
import { useItemsStore } from './items';

const installed = useStoreEngines();

async function loadedStore() {
  const engine = installed();
  await engine.ctx.items.putMany([makeItem('a', { title: 'first' }), makeItem('b', { title: 'other' })]);
  const items = useItemsStore();
  await items.reload();
  return { engine, items };
}

/** Every title of row `a` the store showed, in the order shown. */
function titlesShown(items: ReturnType<typeof useItemsStore>): { titles: string[]; end: () => void } {
  const titles: string[] = [];
  const runner = effect(() => {
    titles.push(items.byId.get('a')?.title ?? '(none)');
  });
  return { titles, end: () => stop(runner) };
}

/** The titles without repeats of the one before. */
function changesOf(titles: readonly string[]): string[] {
  return titles.filter((title, index) => title !== titles[index - 1]);
}

/** Makes the next `count` log appends of the engine fail, as a full disk would. */
function failNextWrites(engine: ReturnType<typeof installed>, count = 1): void {
  const spy = vi.spyOn(engine.ctx.actionLog, 'append');
  for (let i = 0; i < count; i += 1) spy.mockRejectedValueOnce(new Error('the disk is full'));
}

describe('an edit shown before its write', () => {
  it('is in the stores and their lists in the task of the call, and stored once the call ends', async () => {
    const { engine, items } = await loadedStore();
    const written = items.update('a', { title: 'renamed', someday: true });
    expect(items.byId.get('a')?.title).toBe('renamed');
    expect(items.someday.map((row) => row.id)).toEqual(['a']);
    expect(items.inbox.map((row) => row.id)).toEqual(['b']);
    const stored = await written;
    expect((await engine.ctx.items.get('a'))?.title).toBe('renamed');
    // The store ends on the row as stored, stamps included.
    await vi.waitFor(() => expect(items.byId.get('a')?.updatedAt).toBe(stored.updatedAt));
    expect(items.byId.get('a')?._fieldTimes).toEqual(stored._fieldTimes);
  });

  it('is taken back when its write fails: the stores hold the row as before and the failure is told', async () => {
    const { engine, items } = await loadedStore();
    const before = items.byId.get('a');
    const failures: unknown[] = [];
    engine.bus.screen.onFailure((error) => failures.push(error));
    failNextWrites(engine);
    const written = items.update('a', { title: 'never stored', someday: true });
    expect(items.byId.get('a')?.title).toBe('never stored');
    await expect(written).rejects.toThrow('the disk is full');
    expect(items.byId.get('a')).toEqual(before);
    expect(items.someday).toEqual([]);
    expect(items.inbox.map((row) => row.id)).toEqual(['a', 'b']);
    expect(failures.map((error) => (error as Error).message)).toEqual(['the disk is full']);
    expect((await engine.ctx.items.get('a'))?.title).toBe('first');
    expect(engine.bus.canUndo).toBe(false);
    await vi.waitFor(() => expect(items.byId.get('a')?.title).toBe('first'));
  });

  it('of a row that is gone from the database fails as before and leaves the row on screen as read', async () => {
    const { engine, items } = await loadedStore();
    await engine.ctx.db.items.delete('a');
    await expect(items.update('a', { title: 'x' })).rejects.toThrow('updateItem: no item a');
    // The read that follows a taken-back edit finds the row gone.
    await vi.waitFor(() => expect(items.byId.has('a')).toBe(false));
  });

  it('two quick edits of one row end in the stores and the database as the second says, never going back', async () => {
    const { engine, items } = await loadedStore();
    const shown = titlesShown(items);
    const first = items.update('a', { title: 'second' });
    const second = items.update('a', { title: 'third' });
    expect(items.byId.get('a')?.title).toBe('third');
    await Promise.all([first, second]);
    await vi.waitFor(() => expect(items.byId.get('a')?.title).toBe('third'));
    shown.end();
    expect(changesOf(shown.titles)).toEqual(['first', 'second', 'third']);
    expect((await engine.ctx.items.get('a'))?.title).toBe('third');
    await items.undo();
    expect((await engine.ctx.items.get('a'))?.title).toBe('second');
  });

  it('a failed first edit under a second one keeps the second on screen and ends as stored', async () => {
    const { engine, items } = await loadedStore();
    const append = engine.ctx.actionLog.append.bind(engine.ctx.actionLog);
    vi.spyOn(engine.ctx.actionLog, 'append').mockImplementation((record) =>
      (record.payload as { title?: string }).title === 'lost'
        ? Promise.reject(new Error('the disk is full'))
        : append(record),
    );
    const first = items.update('a', { title: 'lost' });
    const second = items.update('a', { someday: true });
    await expect(first).rejects.toThrow('the disk is full');
    expect(items.byId.get('a')?.someday).toBe(true);
    await second;
    await vi.waitFor(() => expect(items.byId.get('a')?.title).toBe('first'));
    expect(items.byId.get('a')?.someday).toBe(true);
    const stored = await engine.ctx.items.get('a');
    expect([stored?.title, stored?.someday]).toEqual(['first', true]);
  });

  it('survives a full reload of the store while its write waits', async () => {
    const { engine, items } = await loadedStore();
    const shown = titlesShown(items);
    // A write queued first holds the queue, so the edit waits while the store reads everything.
    let release = (): void => undefined;
    const held = engine.ctx.runMutation(() => new Promise<void>((resolve) => (release = resolve)));
    const written = items.update('a', { title: 'renamed' });
    await items.reload();
    expect(items.byId.get('a')?.title).toBe('renamed');
    release();
    await Promise.all([held, written]);
    shown.end();
    expect(changesOf(shown.titles)).toEqual(['first', 'renamed']);
  });

  it('is not shown for a change whose new place needs a read, which reaches the stores once written', async () => {
    const { items } = await loadedStore();
    const written = items.update('a', { projectId: 'p' });
    expect(items.byId.get('a')?.projectId ?? null).toBe(null);
    await written;
    await vi.waitFor(() => expect(items.byId.get('a')?.projectId).toBe('p'));
  });
});
