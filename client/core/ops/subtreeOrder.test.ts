import { describe, expect, it } from 'vitest';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeArea, makeComment, makeItem, makeProject } from '../testing/fixtures/rows';
import { removeRecord, restoreDeleted } from './recovery';

const engine = useTestEngines();

interface Entry {
  table: string;
  row: { id: string };
}

async function lastRecoveryPayload(made: ReturnType<typeof engine>): Promise<string[]> {
  const log = await made.ctx.db.actions.toArray();
  const last = log.filter((entry) => entry.kind === 'recovery.put').at(-1);
  return ((last?.payload ?? []) as unknown as Entry[]).map(({ table, row }) => `${table}:${row.id}`);
}

describe('removing a subtree level by level', () => {
  it('marks the rows in breadth-first order, each once, children of one owner in key order', async () => {
    const made = engine();
    await made.ctx.areas.putMany([makeArea('root'), makeArea('sub', { parentId: 'root' })]);
    await made.ctx.projects.putMany([
      makeProject('p-b', { areaId: 'root' }),
      makeProject('p-a', { areaId: 'root' }),
    ]);
    await made.ctx.items.putMany([
      // Reached from the area and again from its project: marked once, at the first meeting.
      makeItem('i-both', { areaId: 'root', projectId: 'p-b' }),
      makeItem('i-2', { projectId: 'p-b' }),
      makeItem('i-1', { projectId: 'p-b' }),
      makeItem('i-0', { projectId: 'p-a' }),
      makeItem('i-sub', { parentId: 'i-1' }),
      makeItem('i-gone', { projectId: 'p-a', deletedAt: '2024-12-01T00:00:00.000Z' }),
      makeItem('outside'),
    ]);
    await made.ctx.comments.put(makeComment('c-1', 'i-sub'));
    await removeRecord(made, 'areas', 'root');
    expect(await lastRecoveryPayload(made)).toEqual([
      'areas:root',
      'areas:sub',
      'projects:p-a',
      'projects:p-b',
      'items:i-both',
      'items:i-0',
      'items:i-1',
      'items:i-2',
      'items:i-sub',
      'comments:c-1',
    ]);
    await restoreDeleted(made, 'areas', 'root');
    const live = (await made.ctx.items.all()).map((item) => item.id);
    expect(live).toEqual(['i-0', 'i-1', 'i-2', 'i-both', 'i-sub', 'outside']);
    expect((await made.ctx.items.get('i-gone'))?.deletedAt).toBe('2024-12-01T00:00:00.000Z');
  });

  it.each([10, 300])(
    'finds every child of %i owners, by range reads or by one index walk',
    async (owners) => {
      const made = engine();
      await made.ctx.projects.put(makeProject('top'));
      await made.ctx.items.putMany(
        Array.from({ length: owners }, (_, i) =>
          makeItem(`o-${String(i).padStart(3, '0')}`, { projectId: 'top' }),
        ),
      );
      await made.ctx.items.putMany(
        Array.from({ length: owners }, (_, i) =>
          makeItem(`s-${String(i).padStart(3, '0')}`, {
            parentId: `o-${String(owners - 1 - i).padStart(3, '0')}`,
          }),
        ),
      );
      await removeRecord(made, 'projects', 'top');
      const payload = await lastRecoveryPayload(made);
      expect(payload).toHaveLength(1 + 2 * owners);
      // The subtasks come in the order of their owners, which is the reverse of their own key order.
      expect(payload.at(-1)).toBe('items:s-000');
      expect(payload[owners + 1]).toBe(`items:s-${String(owners - 1).padStart(3, '0')}`);
    },
  );
});
