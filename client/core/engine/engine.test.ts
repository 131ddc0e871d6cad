import { afterEach, describe, expect, it } from 'vitest';
import { createTestEngine, type TestEngine } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { createEngine, getEngine, setEngine } from './engine';

const engines: TestEngine[] = [];

afterEach(async () => {
  await Promise.all(engines.splice(0).map((engine) => engine.drop()));
});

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
    const engine = createTestEngine();
    engines.push(engine);
    expect(engine.bus.ctx).toBe(engine.ctx);
    expect(engine.bus.handlers.has('item.series')).toBe(true);
    const item = makeItem('i1', { updatedAt: engine.clock.nowIso() });
    await engine.bus.dispatch({
      kind: 'item.put',
      payload: item,
      inverse: { kind: 'item.remove', payload: { id: 'i1' } },
    });
    const events = await engine.ctx.activity.bySubject('i1');
    expect(events.map((event) => [event.op, event.actor, event.actorId])).toEqual([['create', 'user', null]]);
  });

});
