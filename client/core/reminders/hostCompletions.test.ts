import { describe, expect, it, vi } from 'vitest';
import type { HostCompletion, HostCompletions } from '../platform/types';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { completionTarget, undoHostCompletions, writeHostCompletions } from './hostCompletions';

const engine = useTestEngines();

/** The host's keeping of completions: listed until the page says one is written. */
function hostKeeping(initial: HostCompletion[]): HostCompletions & { kept: HostCompletion[] } {
  const host = {
    kept: [...initial],
    list: async () => host.kept.map((completion) => ({ ...completion })),
    done: async (id: string) => {
      host.kept = host.kept.filter((completion) => completion.id !== id);
    },
    onAdded: () => () => undefined,
  };
  return host;
}

describe('completionTarget', () => {
  it.each([
    ['item/a1', { scopeId: null, itemId: 'a1' }],
    ['shared/w:1/item/x_y-z', { scopeId: 'w:1', itemId: 'x_y-z' }],
    ['item/a1/', null],
    ['item/a.b', null],
    ['shared/w1/item', null],
    ['/item/a1', null],
    ['', null],
  ])('%s', (target, expected) => {
    expect(completionTarget(target)).toEqual(expected);
  });
});

describe('writeHostCompletions', () => {
  it('completes each kept item once and drops it from the host', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('open'));
    await made.ctx.items.put(makeItem('done', { completedAt: '2024-12-01T00:00:00.000Z' }));
    const host = hostKeeping([
      { id: ':1.7/1', target: 'item/open' },
      { id: ':1.7/2', target: 'item/done' },
      { id: ':1.7/3', target: 'item/missing' },
      { id: ':1.7/4', target: 'nonsense' },
    ]);
    const doneBefore = (await made.ctx.items.get('done'))?.updatedAt;

    const written = await writeHostCompletions(host, () => made);

    expect(written.map((entry) => entry.itemId)).toEqual(['open']);
    expect((await made.ctx.items.get('open'))?.completedAt).toBeTruthy();
    expect((await made.ctx.items.get('done'))?.updatedAt).toBe(doneBefore);
    expect(host.kept).toEqual([]);
  });

  it('writes an item once when two runs are asked for at the same time', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('open'));
    const host = hostKeeping([{ id: ':1.7/1', target: 'item/open' }]);
    // The host answers the second list before the first run has said the item is written.
    host.done = async (id) => {
      await Promise.resolve();
      host.kept = host.kept.filter((completion) => completion.id !== id);
    };
    const [first, second] = await Promise.all([
      writeHostCompletions(host, () => made),
      writeHostCompletions(host, () => made),
    ]);
    expect(first.length + second.length).toBe(1);
    expect(made.bus.latestUndoOrder).toBe(first[0]?.order ?? second[0]?.order);
  });

  it('keeps a completion whose write fails for the next run', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('open'));
    const host = hostKeeping([{ id: ':1.7/1', target: 'shared/w1/item/open' }]);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failing = () => {
      throw new Error('Database closed');
    };
    expect(await writeHostCompletions(host, failing)).toEqual([]);
    expect(host.kept).toHaveLength(1);
    expect(error).toHaveBeenCalledOnce();
    error.mockRestore();

    expect(await writeHostCompletions(host, () => made)).toHaveLength(1);
    expect(host.kept).toEqual([]);
  });

  it('undo takes the completion back while it is the latest step', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('open'));
    const written = await writeHostCompletions(hostKeeping([{ id: 'n1', target: 'item/open' }]), () => made);
    await undoHostCompletions(written);
    expect((await made.ctx.items.get('open'))?.completedAt).toBeFalsy();
  });
});
