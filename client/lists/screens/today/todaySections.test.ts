import { describe, expect, it } from 'vitest';
import { useItemsStore, type Item } from '@core';
import { makeItem, useStoreEngines } from '@core/testing';
import { sameRows, selectableOrder, todaySections, type TodaySections } from './todaySections';

const engines = useStoreEngines();
// Berlin time: 11:00 on 2025-03-12.
const NOW = '2025-03-12T10:00:00.000Z';
const TODAY = '2025-03-12';
const YESTERDAY = '2025-03-11';

async function sectionsOver(rows: Item[]) {
  const engine = engines();
  engine.clock.set(NOW);
  await engine.ctx.items.putMany(rows);
  const store = useItemsStore();
  await store.reload();
  const read = () =>
    todaySections({
      overdue: store.overdue,
      today: store.today,
      evening: store.evening,
      doneToday: store.doneToday,
    });
  return { store, engine, read };
}

type SectionName = 'overdue' | 'daytime' | 'evening' | 'doneToday';
const placeOf = (sections: TodaySections, id: string): SectionName[] =>
  (['overdue', 'daytime', 'evening', 'doneToday'] as const).filter((name) =>
    sections[name].some((item) => item.id === id),
  );

describe('todaySections', () => {
  it.each<[string, Partial<Item>, SectionName[]]>([
    ['yesterday with the evening flag', { scheduledFor: YESTERDAY, evening: true }, ['evening']],
    [
      'today with a deadline an hour ago',
      { scheduledFor: TODAY, dueAt: '2025-03-12T09:00:00.000Z' },
      ['overdue'],
    ],
    [
      'today with a deadline later today',
      { scheduledFor: TODAY, dueAt: '2025-03-12T18:00:00.000Z' },
      ['daytime'],
    ],
    ['only a deadline tomorrow', { dueAt: '2025-03-13T09:00:00.000Z' }, []],
    ['someday with a past day', { scheduledFor: YESTERDAY, someday: true }, []],
    [
      'completed this morning',
      { scheduledFor: TODAY, completedAt: '2025-03-12T06:00:00.000Z' },
      ['doneToday'],
    ],
    ['completed yesterday evening', { completedAt: '2025-03-11T20:00:00.000Z' }, []],
    ['a start instant of today', { startAt: '2025-03-12T15:00:00.000Z' }, ['daytime']],
  ])('%s is listed in %j', async (_, fields, expected) => {
    const { read } = await sectionsOver([makeItem('x', fields)]);
    expect(placeOf(read(), 'x')).toEqual(expected);
  });

  it('shows the Today heading only beside Overdue or Evening, counting its own rows', async () => {
    const plain = await sectionsOver([
      makeItem('a', { scheduledFor: TODAY, order: 'a' }),
      makeItem('b', { scheduledFor: TODAY, order: 'b' }),
    ]);
    expect(plain.read().daytimeHeading).toBe(false);
    await plain.engine.ctx.items.putMany([makeItem('late', { scheduledFor: YESTERDAY, order: 'c' })]);
    await plain.store.reload();
    const mixed = plain.read();
    expect(mixed.daytimeHeading).toBe(true);
    expect(mixed.daytime.map((item) => item.id)).toEqual(['a', 'b']);
    expect(mixed.overdue).toHaveLength(1);
  });

  it('queues the open actionable items of Overdue, Today and This Evening in that order', async () => {
    const { read } = await sectionsOver([
      makeItem('eve', { scheduledFor: TODAY, evening: true, order: 'a' }),
      makeItem('idea', { scheduledFor: TODAY, type: 'idea', order: 'b' }),
      makeItem('day', { scheduledFor: TODAY, order: 'c' }),
      makeItem('late', { scheduledFor: YESTERDAY, type: 'goal', order: 'd' }),
      makeItem('unknown', { scheduledFor: TODAY, type: 'custom-kind', order: 'e' }),
      makeItem('done', { scheduledFor: TODAY, completedAt: '2025-03-12T07:00:00.000Z' }),
    ]);
    expect(read().focusQueue.map((item) => item.id)).toEqual(['late', 'day', 'unknown', 'eve']);
  });

  it('walks Done today in the selection order only while it is expanded', async () => {
    const { read } = await sectionsOver([
      makeItem('late', { scheduledFor: YESTERDAY }),
      makeItem('day', { scheduledFor: TODAY }),
      makeItem('done', { completedAt: '2025-03-12T07:00:00.000Z' }),
    ]);
    expect(selectableOrder(read(), false)).toEqual(['late', 'day']);
    expect(selectableOrder(read(), true)).toEqual(['late', 'day', 'done']);
  });

  it('moves yesterday into Overdue and empties Done today once the store takes the new day', async () => {
    const { read, store, engine } = await sectionsOver([
      makeItem('day', { scheduledFor: TODAY }),
      makeItem('done', { completedAt: '2025-03-12T07:00:00.000Z' }),
    ]);
    engine.clock.set('2025-03-12T23:00:30.000Z');
    store.refreshTime();
    const next = read();
    expect(placeOf(next, 'day')).toEqual(['overdue']);
    expect(next.doneToday).toEqual([]);
  });
});

describe('sameRows', () => {
  const a = makeItem('a');
  const b = makeItem('b');
  it.each<[string, Item[], Item[], boolean]>([
    ['the same objects in the same order', [a, b], [a, b], true],
    ['both empty', [], [], true],
    ['another order', [a, b], [b, a], false],
    ['one row fewer', [a, b], [a], false],
    ['an equal copy of a row', [a, b], [a, { ...b }], false],
  ])('%s', (_name, first, second, same) => {
    expect(sameRows(first, second)).toBe(same);
  });
});
