import { describe, expect, it } from 'vitest';
import type { Item } from '@core';
import { makeItem } from '@core/testing';
import { UPCOMING_PAGE, upcomingDays, upcomingSelectionOrder, type UpcomingDayOptions } from './upcomingDays';
import { upcomingEntries } from './upcomingEntries';

// Berlin time: 11:00 on Wednesday 2025-03-26, four days before summer time starts.
const NOW = new Date('2025-03-26T10:00:00.000Z');
const options = (extra: Partial<UpcomingDayOptions> = {}): UpcomingDayOptions => ({
  now: NOW,
  filterDay: null,
  limit: UPCOMING_PAGE,
  locale: 'en',
  tomorrowLabel: 'Tomorrow',
  ...extra,
});
const daysOver = (items: Item[], extra: Partial<UpcomingDayOptions> = {}) =>
  upcomingDays(upcomingEntries(items, extra.now ?? NOW), options(extra));

describe('upcomingDays', () => {
  it('always shows the seven days from tomorrow, then later days that hold something', () => {
    const { days } = daysOver([makeItem('far', { scheduledFor: '2025-04-20' })]);
    expect(days.map((day) => day.day)).toEqual([
      '2025-03-27',
      '2025-03-28',
      '2025-03-29',
      '2025-03-30',
      '2025-03-31',
      '2025-04-01',
      '2025-04-02',
      '2025-04-20',
    ]);
    expect(days.slice(0, 7).every((day) => day.entries.length === 0)).toBe(true);
    expect(days[7]!.entries.map((entry) => entry.item.id)).toEqual(['far']);
  });

  it('names tomorrow, the weekdays, and months on the first section and on the 1st', () => {
    const { days } = daysOver([]);
    expect(days.map((day) => [day.number, day.name, day.month])).toEqual([
      [27, 'Tomorrow', 'March'],
      [28, 'Friday', ''],
      [29, 'Saturday', ''],
      [30, 'Sunday', ''],
      [31, 'Monday', ''],
      [1, 'Tuesday', 'April'],
      [2, 'Wednesday', ''],
    ]);
    // The day summer time begins keeps its own date and weekday.
    expect(days[3]!.label).toBe('Sunday, March 30');
  });

  it('writes the year for a day of another year, in label and month', () => {
    const { days } = daysOver([makeItem('x', { scheduledFor: '2026-01-01' })], {
      filterDay: '2026-01-01',
      locale: 'ru',
    });
    expect(days).toHaveLength(1);
    expect(days[0]!.label).toMatch(/2026/);
    expect(days[0]!.month).toMatch(/2026/);
  });

  it('a filtered day stands alone, even when empty', () => {
    const { days } = daysOver([makeItem('x', { scheduledFor: '2025-03-27' })], { filterDay: '2025-04-14' });
    expect(days.map((day) => [day.day, day.entries.length])).toEqual([['2025-04-14', 0]]);
  });

  it('lays out one page of lines and says when more are in view', () => {
    const many = Array.from({ length: 150 }, (_, index) =>
      makeItem(`i${String(index).padStart(3, '0')}`, {
        scheduledFor: '2025-03-28',
        order: String(index).padStart(3, '0'),
      }),
    );
    const first = daysOver(many);
    expect(first.days.reduce((sum, day) => sum + day.entries.length, 0)).toBe(100);
    expect(first.hasMore).toBe(true);
    const second = daysOver(many, { limit: 2 * UPCOMING_PAGE });
    expect(second.days.reduce((sum, day) => sum + day.entries.length, 0)).toBe(150);
    expect(second.hasMore).toBe(false);
  });

  it('moves tomorrow out and shifts the week once the clock passes midnight', () => {
    const items = [makeItem('x', { scheduledFor: '2025-03-27' })];
    expect(daysOver(items).days[0]!.entries).toHaveLength(1);
    const after = daysOver(items, { now: new Date('2025-03-26T23:00:30.000Z') });
    expect(after.days[0]!.day).toBe('2025-03-28');
    expect(after.days.flatMap((day) => day.entries)).toEqual([]);
  });

  it('lists an item with two shown days twice in the selection order', () => {
    const { days } = daysOver([
      makeItem('two', { scheduledFor: '2025-03-27', dueAt: '2025-03-30T09:00:00.000Z', order: 'a' }),
      makeItem('one', { scheduledFor: '2025-03-28', order: 'b' }),
    ]);
    expect(upcomingSelectionOrder(days)).toEqual(['two', 'one', 'two']);
  });
});
