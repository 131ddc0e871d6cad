import { describe, expect, it } from 'vitest';
import type { Item, JsonValue } from '../model/records';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeComment, makeItem, richTextDoc } from '../testing/fixtures/rows';

const engine = useTestEngines();

function recovery(payload: JsonValue, inverse: JsonValue = []) {
  return { kind: 'recovery.put', payload, inverse: { kind: 'recovery.put', payload: inverse } };
}

describe('recovery.put', () => {
  it('writes only the deletion members over the stored rows, with a ticket per row and no revision', async () => {
    const made = engine();
    const { ctx, clock } = made;
    await ctx.items.put(makeItem('i1', { title: 'edited since', body: richTextDoc('kept') }));
    await ctx.comments.put(makeComment('c1', 'i1'));
    const tickets = await ctx.db.syncOutbox.toArray();
    clock.advance(5000);
    const marked = { deletedAt: clock.nowIso(), deletionGroup: 'group-1' };
    await made.bus.dispatch(
      recovery([
        {
          table: 'items',
          row: { ...makeItem('i1', { title: 'as read', body: richTextDoc('old') }), ...marked },
        },
        { table: 'comments', row: { ...makeComment('c1', 'i1'), ...marked } },
        { table: 'items', row: { ...makeItem('unstored'), ...marked } },
      ]),
    );
    const item = (await ctx.items.get('i1')) as Item;
    expect(item).toMatchObject({
      title: 'edited since',
      body: richTextDoc('kept'),
      ...marked,
      updatedAt: clock.nowIso(),
    });
    expect(item._fieldTimes?.deletedAt).toBe(clock.nowIso());
    expect(item._fieldTimes?.title).toBe('2025-01-01T10:00:00.000Z');
    expect(await ctx.comments.get('c1')).toMatchObject(marked);
    expect(await ctx.items.get('unstored')).toMatchObject({ title: 'unstored', ...marked });
    expect(await ctx.db.revisions.count()).toBe(0);
    const renewed = await ctx.db.syncOutbox.toArray();
    expect(renewed.map((ticket) => ticket.id).sort()).toEqual(['comments:c1', 'items:i1', 'items:unstored']);
    for (const ticket of tickets) {
      expect(renewed.find((row) => row.id === ticket.id)?.version).not.toBe(ticket.version);
    }

    clock.advance(5000);
    await made.bus.dispatch(recovery([{ table: 'items', row: makeItem('i1', { title: 'stale' }) }]));
    const restored = (await ctx.items.get('i1')) as Item;
    expect(restored).toMatchObject({ title: 'edited since', updatedAt: clock.nowIso() });
    expect(restored.deletedAt).toBeUndefined();
    expect(restored.deletionGroup).toBeUndefined();
  });

  it.each<[string, JsonValue, string]>([
    [
      'a table outside the recovery tables',
      { table: 'reminders', row: { id: 'r1' } },
      'Invalid recovery table',
    ],
    ['a prototype member name as table', { table: '__proto__', row: { id: 'x' } }, 'Invalid recovery table'],
    ['an entry that is not a map', null, 'Invalid recovery table'],
    ['a row without id', { table: 'items', row: { title: 'x' } }, 'Invalid recovery id'],
    ['a numeric id', { table: 'items', row: { id: 7 } }, 'Invalid recovery id'],
    ['no row', { table: 'items' }, 'Invalid recovery id'],
  ])('aborts the whole command for %s', async (_name, bad, message) => {
    const made = engine();
    const { ctx, clock } = made;
    await ctx.items.put(makeItem('i1'));
    const ticket = await ctx.db.syncOutbox.get('items:i1');
    clock.advance(1000);
    const good = {
      table: 'items',
      row: { ...makeItem('i1'), deletedAt: clock.nowIso(), deletionGroup: 'g' },
    };
    await expect(made.bus.dispatch(recovery([good, bad]))).rejects.toThrow(message);
    expect((await ctx.items.get('i1'))?.deletedAt).toBeUndefined();
    expect(await ctx.db.syncOutbox.get('items:i1')).toEqual(ticket);
    expect(await ctx.db.actions.count()).toBe(0);
  });

  it('undoes a soft delete by writing the rows as read', async () => {
    const made = engine();
    const { ctx, clock } = made;
    const item = makeItem('i1');
    await ctx.items.put(item);
    clock.advance(1000);
    const marked = { ...item, deletedAt: clock.nowIso(), deletionGroup: 'g' };
    await made.bus.dispatch(recovery([{ table: 'items', row: marked }], [{ table: 'items', row: item }]));
    clock.advance(1000);
    await made.bus.undo();
    expect((await ctx.items.get('i1'))?.deletedAt).toBeUndefined();
    await made.bus.redo();
    expect(await ctx.items.get('i1')).toMatchObject({ deletedAt: marked.deletedAt, deletionGroup: 'g' });
  });
});
