import { describe, expect, it } from 'vitest';
import { COMMAND_HANDLERS } from './createEngine';
import { NOUN_REPOSITORIES } from './engine/handlers';
import { useTestEngines } from './testing/fixtures/engines';
import { makeItem } from './testing/fixtures/rows';

const engine = useTestEngines();

describe('createEngine', () => {
  it('builds a bus with the built-in handlers and the activity recorder installed', async () => {
    const made = engine();
    expect(made.bus.ctx).toBe(made.ctx);
    expect(made.bus.handlers.list().map((handler) => handler.id)).toEqual(
      expect.arrayContaining(['item.put', 'item.remove', 'reminder.put', 'recovery.put', 'item.series']),
    );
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

describe('the built-in handlers', () => {
  const made = (): string[] =>
    engine()
      .bus.handlers.list()
      .map((handler) => handler.id);

  it.each(Object.keys(NOUN_REPOSITORIES))('cover the put and the remove of %s', (noun) => {
    expect(made()).toEqual(expect.arrayContaining([`${noun}.put`, `${noun}.remove`]));
  });

  it('name each kind once, so that no module shadows another', () => {
    const ids = COMMAND_HANDLERS.map((handler) => handler.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});
