import { describe, expect, it } from 'vitest';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { createEngine, getEngine, setEngine } from './engine';

const engine = useTestEngines();

describe('the installed engine', () => {
  it('is missing until setEngine, and the last one set wins', () => {
    expect(() => getEngine()).toThrow(
      'No AppEngine installed. Call setEngine(createEngine()) during app bootstrap.',
    );
    const a = createEngine({ locks: null });
    const b = createEngine({ locks: null });
    expect(setEngine(a)).toBe(a);
    expect(setEngine(b)).toBe(b);
    expect(getEngine()).toBe(b);
    a.ctx.db.close();
    b.ctx.db.close();
  });
});

describe('createEngine', () => {
  it('builds a bus with the built-in handlers and the activity recorder installed', async () => {
    const made = engine();
    expect(made.bus.ctx).toBe(made.ctx);
    expect(made.bus.handlers.has('item.series')).toBe(true);
    const item = makeItem('i1', { updatedAt: made.clock.nowIso() });
    await made.bus.dispatch({
      kind: 'item.put',
      payload: item,
      inverse: { kind: 'item.remove', payload: { id: 'i1' } },
    });
    const events = await made.ctx.activity.bySubject('i1');
    expect(events.map((event) => [event.op, event.actor, event.actorId])).toEqual([['create', 'user', null]]);
  });
});
