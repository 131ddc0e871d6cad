import { describe, expect, it } from 'vitest';
import type { Item, JsonValue } from '../model/records';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import type { ItemSeriesPayload } from './series';

const engine = useTestEngines();

function series(payload: ItemSeriesPayload, inverse: ItemSeriesPayload) {
  return {
    kind: 'item.series',
    payload: payload as unknown as JsonValue,
    inverse: { kind: 'item.series', payload: inverse as unknown as JsonValue },
  };
}

const COMPLETED_AT = '2025-01-01T10:00:05.000Z';

describe('item.series', () => {
  it('writes state, completion and order over the stored item', async () => {
    const made = engine();
    const { ctx, clock } = made;
    await ctx.items.put(makeItem('i1', { title: 'edited since', order: 'a' }));
    clock.advance(5000);
    const completed = makeItem('i1', { title: 'as read', state: 'done', completedAt: COMPLETED_AT });
    await made.bus.dispatch(series({ item: completed, order: 'z' }, { item: makeItem('i1') }));
    expect(await ctx.items.get('i1')).toMatchObject({
      title: 'edited since',
      state: 'done',
      completedAt: COMPLETED_AT,
      order: 'z',
      updatedAt: clock.nowIso(),
    });
    await made.bus.undo();
    const reopened = (await ctx.items.get('i1')) as Item;
    expect(reopened).toMatchObject({ title: 'edited since', state: 'todo', order: 'z' });
    expect(reopened.completedAt).toBeUndefined();
  });

  it.each<[string, Partial<Item> | undefined, Partial<Item>]>([
    [
      'creates an absent occurrence unchanged',
      undefined,
      { title: 'next', updatedAt: '2025-01-01T10:00:00.000Z' },
    ],
    [
      'revives a deleted occurrence',
      { title: 'old copy', deletedAt: '2025-01-01T10:00:01.000Z' },
      { title: 'next', updatedAt: COMPLETED_AT },
    ],
    [
      'leaves a live occurrence untouched',
      { title: 'edited occurrence' },
      { title: 'edited occurrence', updatedAt: '2025-01-01T10:00:00.000Z' },
    ],
  ])('%s', async (_name, stored, expected) => {
    const made = engine();
    const { ctx, clock } = made;
    await ctx.items.put(makeItem('i1', { recurrence: { freq: 'daily' } }));
    if (stored !== undefined) await ctx.items.put(makeItem('n1', stored));
    clock.set(COMPLETED_AT);
    const next = makeItem('n1', { title: 'next' });
    await made.bus.dispatch(
      series(
        { item: makeItem('i1', { state: 'done', completedAt: COMPLETED_AT }), next },
        { item: makeItem('i1') },
      ),
    );
    const occurrence = (await ctx.items.get('n1')) as Item;
    expect(occurrence).toMatchObject(expected);
    expect(occurrence.deletedAt).toBeUndefined();
  });

  it.each<[string, Partial<Item> | null, boolean, boolean]>([
    ['never updated since creation', {}, false, true],
    [
      'changed only in bookkeeping, with a baseline',
      { updatedAt: '2025-01-01T10:00:02.000Z', _fieldTimes: {} },
      true,
      true,
    ],
    ['edited, with a baseline', { title: 'edited', updatedAt: '2025-01-01T10:00:02.000Z' }, true, false],
    ['updated, without a baseline', { updatedAt: '2025-01-01T10:00:02.000Z' }, false, false],
    ['completed', { completedAt: COMPLETED_AT }, true, false],
    ['missing', null, true, false],
  ])('removeNext withdraws an occurrence %s: %s', async (_name, stored, withBaseline, withdrawn) => {
    const made = engine();
    const { ctx, clock } = made;
    const next = makeItem('n1', { title: 'next' });
    await ctx.items.put(makeItem('i1', { state: 'done', completedAt: COMPLETED_AT }));
    if (stored !== null) await ctx.db.items.put({ ...next, ...stored });
    clock.set('2025-01-01T11:00:00.000Z');
    const inverse: ItemSeriesPayload = { item: makeItem('i1'), removeNext: 'n1' };
    if (withBaseline) inverse.nextBaseline = next;
    await made.bus.dispatch(series(inverse, { item: makeItem('i1') }));
    const occurrence = await ctx.items.get('n1');
    expect(occurrence?.deletedAt).toBe(withdrawn ? clock.nowIso() : undefined);
    if (withdrawn) expect(occurrence?.updatedAt).toBe(clock.nowIso());
  });

  it('leaves an occurrence the user deleted as deleted when removeNext reaches it', async () => {
    const made = engine();
    const { ctx, clock } = made;
    const deleted = { ...makeItem('n1'), deletedAt: '2025-01-01T10:30:00.000Z', deletionGroup: 'g' };
    await ctx.db.items.put(deleted);
    clock.set('2025-01-01T11:00:00.000Z');
    await made.bus.dispatch(
      series(
        { item: makeItem('i1'), removeNext: 'n1', nextBaseline: makeItem('n1') },
        { item: makeItem('i1') },
      ),
    );
    expect(await ctx.items.get('n1')).toEqual(deleted);
  });

  it('completes, undoes and completes again without losing the occurrence', async () => {
    const made = engine();
    const { ctx, clock } = made;
    const open = makeItem('i1', { recurrence: { freq: 'daily' } });
    await ctx.items.put(open);
    clock.set(COMPLETED_AT);
    const next = makeItem('n1', { title: 'next', createdAt: COMPLETED_AT, updatedAt: COMPLETED_AT });
    const complete = series(
      { item: { ...open, state: 'done', completedAt: COMPLETED_AT }, next },
      { item: open, removeNext: 'n1', nextBaseline: next },
    );
    await made.bus.dispatch(complete);
    clock.advance(1000);
    await made.bus.undo();
    expect((await ctx.items.get('n1'))?.deletedAt).toBe(clock.nowIso());
    clock.advance(1000);
    await made.bus.dispatch(complete);
    expect(await ctx.items.get('n1')).toMatchObject({ title: 'next', updatedAt: clock.nowIso() });
    expect((await ctx.items.get('n1'))?.deletedAt).toBeUndefined();
  });

  it('refuses a payload without an item', async () => {
    const made = engine();
    await expect(
      made.bus.dispatch({
        kind: 'item.series',
        payload: { next: null },
        inverse: { kind: 'item.series', payload: null },
      }),
    ).rejects.toThrow('item.series: the payload must hold an item with a text id');
  });
});
