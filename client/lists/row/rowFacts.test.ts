import { describe, expect, it } from 'vitest';
import {
  dateChipOf,
  dayMarkOf,
  deadlineLabelOf,
  deadlineOverdue,
  deadlineShown,
  isOverdueDay,
  metaOf,
  noteFactsOf,
  shownTagsOf,
  stripHiddenOnNarrow,
  stripPresent,
  type RowContext,
  type RowItem,
} from './rowFacts';

const ALL_PROPS = ['priority', 'date', 'subtasks', 'tags'] as const;
const context = (overrides: Partial<RowContext> = {}): RowContext => ({
  today: '2026-06-10',
  now: new Date(2026, 5, 10, 12, 0),
  displayProps: ALL_PROPS,
  hideMobileDate: false,
  graceActive: false,
  ...overrides,
});

describe('note preview', () => {
  it.each([
    ['exactly 160 characters in one paragraph', 'x'.repeat(160), { previewable: true, long: false }],
    ['161 characters', 'x'.repeat(161), { previewable: false, long: true }],
    ['two short paragraphs', 'one\ntwo', { previewable: false, long: true }],
    ['no note', '', { previewable: false, long: false }],
  ])('%s', (_name, text, facts) => {
    expect(noteFactsOf(text)).toEqual(facts);
  });
});

describe('day mark and date chip', () => {
  it.each<[string, RowItem, Partial<RowContext>, string | null, unknown, boolean]>([
    ['evening scheduled yesterday', { scheduledFor: '2026-06-09', evening: true }, {}, 'evening', null, true],
    [
      'yesterday without evening',
      { scheduledFor: '2026-06-09' },
      {},
      null,
      { kind: 'day', value: '2026-06-09' },
      true,
    ],
    ['today', { scheduledFor: '2026-06-10' }, {}, 'today', null, false],
    [
      'someday scheduled today',
      { scheduledFor: '2026-06-10', someday: true },
      {},
      null,
      { kind: 'day', value: '2026-06-10' },
      false,
    ],
    ['evening tomorrow', { scheduledFor: '2026-06-11', evening: true }, {}, null, { kind: 'evening' }, false],
    ['a start instant today', { startAt: '2026-06-10T15:00:00' }, {}, 'today', null, false],
    [
      'today under a day heading',
      { scheduledFor: '2026-06-10' },
      { hideMobileDate: true },
      null,
      { kind: 'day', value: '2026-06-10' },
      false,
    ],
    [
      '"date" not shown',
      { scheduledFor: '2026-06-09', dueAt: '2026-06-01T00:00:00Z' },
      { displayProps: ['priority'] },
      null,
      null,
      true,
    ],
    ['completed', { scheduledFor: '2026-06-09', completedAt: '2026-06-09T10:00:00Z' }, {}, null, null, false],
    [
      'past day while the grace runs',
      { scheduledFor: '2026-06-09' },
      { graceActive: true },
      null,
      { kind: 'day', value: '2026-06-09' },
      false,
    ],
  ])('%s', (_name, item, overrides, mark, chip, overdue) => {
    const rowContext = context(overrides);
    expect(dayMarkOf(item, rowContext)).toBe(mark);
    expect(dateChipOf(item, rowContext)).toEqual(chip);
    expect(isOverdueDay(item, rowContext)).toBe(overdue);
  });
});

describe('deadline', () => {
  it.each<[string, RowItem, Partial<RowContext>, boolean, boolean]>([
    ['past and open', { dueAt: '2026-06-10T09:00:00' }, {}, true, true],
    ['in the future', { dueAt: '2026-06-10T18:00:00' }, {}, true, false],
    ['past while the grace runs', { dueAt: '2026-06-10T09:00:00' }, { graceActive: true }, true, false],
    [
      'past and completed',
      { dueAt: '2026-06-10T09:00:00', completedAt: '2026-06-10T10:00:00Z' },
      {},
      false,
      false,
    ],
    ['"date" not shown', { dueAt: '2026-06-10T09:00:00' }, { displayProps: ['tags'] }, false, true],
  ])('%s', (_name, item, overrides, shown, red) => {
    const rowContext = context(overrides);
    expect(deadlineShown(item, rowContext.displayProps)).toBe(shown);
    expect(deadlineOverdue(item, rowContext)).toBe(red);
  });
});

describe('deadline label', () => {
  it.each([
    ['en', '2026-06-10T09:30:00'],
    ['ru', '2026-06-10T09:30:00'],
    ['en', '2026-01-02T23:05:00'],
  ])('%s %s reads as a fresh formatter gives it', (locale, dueAt) => {
    const expected = new Intl.DateTimeFormat(locale, {
      day: 'numeric',
      month: 'short',
      hour: '2-digit',
      minute: '2-digit',
    }).format(new Date(dueAt));
    expect(deadlineLabelOf(dueAt, locale)).toBe(expected);
    expect(deadlineLabelOf(dueAt, locale)).toBe(expected);
  });

  it('gives nothing for a missing or unreadable time', () => {
    expect(deadlineLabelOf(undefined, 'en')).toBe('');
    expect(deadlineLabelOf('not a time', 'en')).toBe('');
  });
});

describe('tags and the meta strip', () => {
  it('shows three tags and counts the rest', () => {
    expect(shownTagsOf(['a', 'b', 'c', 'd', 'e'])).toEqual({ shown: ['a', 'b', 'c'], more: 2 });
    expect(shownTagsOf(undefined)).toEqual({ shown: [], more: 0 });
  });

  const day = { kind: 'day', value: '2026-06-12' } as const;
  it.each<[string, RowItem, boolean, number, typeof day | null, boolean, boolean, boolean, boolean]>([
    // name, item, long note, sub-tasks, date chip, hideMobileDate, deadline, strip present, hidden on narrow
    ['nothing', {}, false, 0, null, false, false, false, true],
    ['only a long note', {}, true, 0, null, false, false, true, true],
    ['only a priority', { priority: 'high' }, false, 0, null, false, false, true, true],
    ['sub-tasks', {}, false, 2, null, false, false, true, false],
    ['tags', { tags: ['x'] }, false, 0, null, false, false, true, false],
    ['a date chip', {}, false, 0, day, false, false, true, false],
    ['a date chip under a day heading', {}, false, 0, day, true, false, true, true],
    ['a deadline', {}, false, 0, null, false, true, true, false],
  ])('%s', (_name, item, longNote, subtasks, chip, hideMobileDate, deadline, present, hidden) => {
    const meta = metaOf(item, ALL_PROPS, longNote, subtasks);
    expect(stripPresent(meta, chip, deadline)).toBe(present);
    expect(stripHiddenOnNarrow(meta, chip, hideMobileDate, deadline)).toBe(hidden);
  });

  it('counts sub-tasks, tags and priority only when shown', () => {
    expect(metaOf({ tags: ['x'], priority: 'low' }, ['date'], false, 3)).toEqual({
      longNote: false,
      subtasks: false,
      tags: false,
      priority: false,
    });
  });
});
