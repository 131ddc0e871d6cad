import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Item } from '../model/records';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';

const engine = useTestEngines();

afterEach(() => {
  vi.restoreAllMocks();
});

describe('undo and redo over IndexedDB', () => {
  it.each(['undo', 'redo'] as const)(
    'abort the replayed write when the log entry of the %s cannot be appended',
    async (direction) => {
      const made = engine();
      const item = makeItem('i1', { title: 'a' });
      await made.ctx.items.put(item);
      await made.bus.dispatch({
        kind: 'item.put',
        payload: { ...item, title: 'b', updatedAt: made.clock.nowIso() },
        inverse: { kind: 'item.put', payload: item },
      });
      if (direction === 'redo') await made.bus.undo();
      made.clock.advance(1000);
      const row = await made.ctx.items.get('i1');
      const ticket = await made.ctx.db.syncOutbox.get('items:i1');
      const entries = await made.ctx.db.actions.count();
      expect(ticket).toBeDefined();
      vi.spyOn(made.ctx.actionLog, 'append').mockRejectedValueOnce(new Error('the log is full'));

      await expect(made.bus[direction]()).rejects.toThrow('the log is full');
      expect(await made.ctx.items.get('i1')).toEqual(row);
      expect(await made.ctx.db.syncOutbox.get('items:i1')).toEqual(ticket);
      expect(await made.ctx.db.actions.count()).toBe(entries);

      await made.bus[direction]();
      expect(((await made.ctx.items.get('i1')) as Item).title).toBe(direction === 'undo' ? 'a' : 'b');
      expect(await made.ctx.db.actions.count()).toBe(entries + 1);
    },
  );
});
