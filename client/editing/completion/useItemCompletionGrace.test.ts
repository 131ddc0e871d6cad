import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePlatform, useItemsStore, type Item } from '@core';
import { makeItem, useStoreEngines, type TestEngine } from '@core/testing';
import { EXITING_MS, PENDING_MS, STORE_WAIT_MS, useItemCompletionGrace } from './useItemCompletionGrace';

const storeEngine = useStoreEngines();

async function setUp(made: TestEngine, rows: Item[]) {
  await made.ctx.items.putMany(rows);
  const items = useItemsStore();
  await items.reload();
  return { items, grace: useItemCompletionGrace() };
}

const completedIn = async (made: TestEngine, id: string) =>
  Boolean((await made.ctx.items.get(id))?.completedAt);

describe('the completion grace', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  });
  afterEach(() => {
    const grace = useItemCompletionGrace();
    for (const id of [...grace.pending.keys()]) grace.cancelCompletion(id);
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('writes nothing when the box is clicked twice within the grace period', async () => {
    const made = storeEngine();
    const { items, grace } = await setUp(made, [makeItem('a')]);
    const complete = vi.spyOn(items, 'complete');
    const item = items.byId.get('a')!;
    grace.toggleItemCompletion(item);
    expect(grace.phase('a')).toBe('pending');
    await vi.advanceTimersByTimeAsync(900);
    grace.toggleItemCompletion(item);
    expect(grace.isPending('a')).toBe(false);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(complete).not.toHaveBeenCalled();
    expect(await completedIn(made, 'a')).toBe(false);
  });

  it('still cancels during the exit', async () => {
    const made = storeEngine();
    const { items, grace } = await setUp(made, [makeItem('a')]);
    const complete = vi.spyOn(items, 'complete');
    grace.toggleItemCompletion(items.byId.get('a')!);
    await vi.advanceTimersByTimeAsync(PENDING_MS + 100);
    expect(grace.phase('a')).toBe('exiting');
    grace.toggleItemCompletion(items.byId.get('a')!);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(complete).not.toHaveBeenCalled();
    expect(grace.phase('a')).toBeNull();
  });

  it('completes three items ticked within a second each 1,360 ms after its click, as separate undo steps', async () => {
    const made = storeEngine();
    const { items, grace } = await setUp(made, [makeItem('a'), makeItem('b'), makeItem('c')]);
    const written: Array<[string, number]> = [];
    const complete = items.complete;
    const start = Date.now();
    vi.spyOn(items, 'complete').mockImplementation((id, ...rest) => {
      written.push([id, Date.now() - start]);
      return complete(id, ...rest);
    });
    grace.toggleItemCompletion(items.byId.get('a')!);
    await vi.advanceTimersByTimeAsync(400);
    grace.toggleItemCompletion(items.byId.get('b')!);
    await vi.advanceTimersByTimeAsync(500);
    grace.toggleItemCompletion(items.byId.get('c')!);
    await vi.advanceTimersByTimeAsync(2_000);
    const total = PENDING_MS + EXITING_MS;
    expect(written).toEqual([
      ['a', total],
      ['b', 400 + total],
      ['c', 900 + total],
    ]);
    await vi.waitFor(async () => expect(await completedIn(made, 'c')).toBe(true));
    await items.undo();
    expect([
      await completedIn(made, 'a'),
      await completedIn(made, 'b'),
      await completedIn(made, 'c'),
    ]).toEqual([true, true, false]);
  });

  it('shows the item open again when the write fails', async () => {
    const made = storeEngine();
    const { items, grace } = await setUp(made, [makeItem('a')]);
    vi.spyOn(items, 'complete').mockRejectedValue(new Error('refused'));
    grace.toggleItemCompletion(items.byId.get('a')!);
    await vi.advanceTimersByTimeAsync(PENDING_MS + EXITING_MS);
    expect(grace.isPending('a')).toBe(false);
  });

  it('keeps the entry until the store shows the completion, at most 2,000 ms', async () => {
    const made = storeEngine();
    const { items, grace } = await setUp(made, [makeItem('a'), makeItem('b')]);
    // A write the store never reloads: the entry goes after the wait.
    vi.spyOn(items, 'complete').mockResolvedValue(undefined as never);
    grace.toggleItemCompletion(items.byId.get('a')!);
    await vi.advanceTimersByTimeAsync(PENDING_MS + EXITING_MS);
    expect(grace.phase('a')).toBe('exiting');
    await vi.advanceTimersByTimeAsync(STORE_WAIT_MS - 10);
    expect(grace.phase('a')).toBe('exiting');
    await vi.advanceTimersByTimeAsync(20);
    expect(grace.phase('a')).toBeNull();

    // A store that shows it sooner ends the wait then.
    vi.mocked(items.complete).mockRestore();
    grace.toggleItemCompletion(items.byId.get('b')!);
    await vi.advanceTimersByTimeAsync(PENDING_MS + EXITING_MS);
    await vi.waitFor(() => expect(grace.isPending('b')).toBe(false), { timeout: 1_500 });
    expect(items.byId.get('b')?.completedAt).toBeTruthy();
  });

  it('does not restart a pending item, and reopens a completed one at once without haptics', async () => {
    const made = storeEngine();
    const { items, grace } = await setUp(made, [
      makeItem('a'),
      makeItem('done', { completedAt: '2026-01-01T00:00:00.000Z', state: 'done' }),
    ]);
    const impact = vi.spyOn(usePlatform().feedback, 'impact');
    const complete = vi.spyOn(items, 'complete');
    grace.scheduleComplete(items.byId.get('a')!);
    await vi.advanceTimersByTimeAsync(800);
    grace.scheduleComplete(items.byId.get('a')!);
    await vi.advanceTimersByTimeAsync(PENDING_MS + EXITING_MS - 800);
    expect(complete).toHaveBeenCalledTimes(1);

    grace.toggleItemCompletion(items.byId.get('done')!);
    expect(grace.isPending('done')).toBe(false);
    expect(impact).not.toHaveBeenCalled();
    await vi.waitFor(async () => expect(await completedIn(made, 'done')).toBe(false));
  });

  it('asks for a light pulse on a tick and ignores its failure', async () => {
    const made = storeEngine();
    const { items, grace } = await setUp(made, [makeItem('a')]);
    const impact = vi.spyOn(usePlatform().feedback, 'impact').mockRejectedValue(new Error('no motor'));
    grace.toggleItemCompletion(items.byId.get('a')!);
    expect(impact).toHaveBeenCalledWith('light');
    expect(grace.phase('a')).toBe('pending');
    expect(grace.pendingCount.value).toBe(1);
  });
});
