import { afterAll, describe, expect, it } from 'vitest';
import { makeItem, makeProject } from '@core/testing';
import { useI18n } from '@i18n';
import {
  beforeDeadlineAt,
  offersBeforeDeadline,
  placeLabel,
  reminderSummary,
  repeatLabel,
  repeatModeLabel,
  statusLabel,
  typeLabel,
  visibleFields,
  whenLabel,
  workflowStatesOf,
  type FieldFacts,
  type FieldTexts,
  type ReminderView,
} from './itemFields';

const i18n = useI18n();
const { t } = i18n;
i18n.setLocale('en');
afterAll(() => i18n.setLocale('en'));

const texts = (): FieldTexts => ({
  t: i18n.t,
  locale: i18n.locale.value,
  scheduleLabel: i18n.scheduleLabel,
  momentLabel: i18n.momentLabel,
});

const reminder = (at: string, extra: Partial<ReminderView> = {}): ReminderView => ({
  id: at,
  at,
  waitingForDate: false,
  ...extra,
});

describe('field visibility', () => {
  const simple = workflowStatesOf(makeProject('p', { workflowId: 'simple' })).length;
  const board = workflowStatesOf(makeProject('p', { workflowId: 'linear' })).length;
  const base: FieldFacts = {
    workflowStates: 0,
    hasProject: false,
    actionable: true,
    inbox: false,
    done: false,
    hasRule: false,
    offerBeforeDeadline: false,
  };

  it('reads 2 states for the simple workflow and 5 for the board', () => {
    expect([simple, board]).toEqual([2, 5]);
  });

  it.each([
    { project: 'simple', actionable: true, wide: false, phone: true },
    { project: 'simple', actionable: false, wide: false, phone: true },
    { project: 'board', actionable: true, wide: true, phone: true },
    { project: 'board', actionable: false, wide: true, phone: true },
    { project: 'none', actionable: true, wide: false, phone: true },
    { project: 'none', actionable: false, wide: false, phone: false },
  ])('status with $project project, actionable $actionable: wide $wide, phone $phone', (row) => {
    const states = row.project === 'simple' ? simple : row.project === 'board' ? board : 0;
    const facts = {
      ...base,
      workflowStates: states,
      hasProject: row.project !== 'none',
      actionable: row.actionable,
    };
    expect(visibleFields(facts, 'wide').has('status')).toBe(row.wide);
    expect(visibleFields(facts, 'phone').has('status')).toBe(row.phone);
  });

  it.each([
    { facts: {}, wide: [], phone: [] },
    { facts: { hasRule: true }, wide: ['repeatMode'], phone: ['repeatMode', 'repeatSettings'] },
    { facts: { inbox: true }, wide: ['process'], phone: ['process'] },
    { facts: { inbox: true, done: true }, wide: [], phone: [] },
    { facts: { offerBeforeDeadline: true }, wide: [], phone: ['beforeDeadline'] },
  ])('optional fields for $facts', ({ facts, wide, phone }) => {
    const optional = ['repeatMode', 'repeatSettings', 'process', 'beforeDeadline'];
    const pick = (layout: 'wide' | 'phone') =>
      optional.filter((id) => visibleFields({ ...base, ...facts }, layout).has(id as never));
    expect(pick('wide')).toEqual(wide);
    expect(pick('phone')).toEqual(phone);
    for (const layout of ['wide', 'phone'] as const) {
      const shown = visibleFields({ ...base, ...facts }, layout);
      for (const always of ['when', 'deadline', 'reminder', 'repeat', 'place', 'priority', 'tags', 'type']) {
        expect(shown.has(always as never)).toBe(true);
      }
    }
  });
});

describe('field labels', () => {
  it.each([
    { item: { someday: true, scheduledFor: '2026-01-02' }, expected: (): string => t('nav.someday') },
    {
      item: { evening: true, scheduledFor: '2026-01-02' },
      expected: (): string => t('datePick.thisEvening'),
    },
    { item: { scheduledFor: '2026-01-02' }, expected: (): string => i18n.scheduleLabel('2026-01-02') },
    { item: {}, expected: (): string => '' },
  ])('when of $item', ({ item, expected }) => {
    const label = whenLabel(makeItem('a', item), texts());
    expect(label).toBe(expected());
    if (item.scheduledFor && !item.someday && !item.evening) expect(label).not.toBe('');
  });

  it('summarises three reminders as the first one and +2, and a waiting one as needing a date', () => {
    const first = '2026-02-03T09:00:00.000Z';
    const summary = reminderSummary(
      [reminder(first), reminder('2026-02-04T09:00:00.000Z'), reminder('2026-02-05T09:00:00.000Z')],
      texts(),
    );
    expect(summary).toBe(`${i18n.momentLabel(first)} +2`);
    expect(reminderSummary([reminder(first, { waitingForDate: true })], texts())).toBe(
      t('reliability.needsDate'),
    );
    expect(reminderSummary([], texts())).toBe('');
  });

  it('offers the before-deadline reminder only for an open item with a deadline and none yet', () => {
    const dueAt = '2026-03-01T10:00:00.000Z';
    const existing = reminder(beforeDeadlineAt(dueAt), { anchor: 'dueAt', offsetMinutes: -15 });
    expect(beforeDeadlineAt(dueAt)).toBe('2026-03-01T09:45:00.000Z');
    expect(offersBeforeDeadline(makeItem('a', { dueAt }), [], false)).toBe(true);
    expect(offersBeforeDeadline(makeItem('a', { dueAt }), [existing], false)).toBe(false);
    expect(offersBeforeDeadline(makeItem('a', { dueAt }), [], true)).toBe(false);
    expect(offersBeforeDeadline(makeItem('a'), [], false)).toBe(false);
  });

  it('labels the repeat rule and its mode, a rule without a mode counting from the schedule', () => {
    expect(repeatLabel({ freq: 'weekly' }, t)).toBe(t('itemDetail.repeatWeekly'));
    expect(repeatLabel(null, t)).toBe('');
    expect(repeatModeLabel({ freq: 'daily' }, t)).toBe(t('reliability.calendarRepeat'));
    expect(repeatModeLabel({ freq: 'daily', mode: 'after-completion' }, t)).toBe(
      t('reliability.afterCompletion'),
    );
  });

  it.each([
    {
      name: 'project and untitled heading',
      sources: { project: { name: 'Garden' }, heading: { title: '' } },
      expected: (): string => `Garden › ${t('heading.untitled')}`,
    },
    { name: 'project', sources: { project: { name: 'Garden' } }, expected: (): string => 'Garden' },
    { name: 'area', sources: { area: { name: 'Home' } }, expected: (): string => 'Home' },
    { name: 'inbox', item: { inbox: true }, sources: {}, expected: (): string => t('quickAdd.inbox') },
    {
      name: 'nowhere',
      item: { inbox: false },
      sources: {},
      expected: (): string => t('planning.standalone'),
    },
  ])('place of $name', ({ item, sources, expected }) => {
    const label = placeLabel(makeItem('a', item ?? {}), sources as never, t);
    expect(label).toBe(expected());
  });

  it('labels the workflow status, else Todo or Done', () => {
    const board = workflowStatesOf(makeProject('p', { workflowId: 'linear' }));
    expect(statusLabel(makeItem('a', { state: 'progress' }), board, false, t)).toBe(
      t('workflowState.progress'),
    );
    expect(statusLabel(makeItem('a'), [], true, t)).toBe(t('itemDetail.statusDone'));
    expect(statusLabel(makeItem('a'), [], false, t)).toBe(t('itemDetail.statusOpen'));
  });

  it.each([
    { locale: 'en', type: 'idea', level: 'simple', expected: 'Idea' },
    { locale: 'en', type: 'read', level: 'simple', expected: 'read' },
    { locale: 'ru', type: 'read', level: 'simple', expected: 'itemType.read' },
    { locale: 'ru', type: 'idea', level: 'power', expected: 'itemType.idea' },
  ])('type $type at level $level in $locale', ({ locale, type, level, expected }) => {
    i18n.setLocale(locale);
    const own = { t: i18n.t, locale: i18n.locale.value };
    const want = expected.startsWith('itemType.') ? i18n.t(expected as never) : expected;
    expect(typeLabel(type, level, own)).toBe(want);
    if (locale === 'ru') expect(want).not.toBe(expected);
    i18n.setLocale('en');
  });
});
