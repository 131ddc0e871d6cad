import { afterEach, describe, expect, it, vi } from 'vitest';
import { INBOX_PLACE, type CaptureContext, type DumpDefaults, type DumpLine } from './captureTypes';
import { dumpDefaultsFor, interpretDumpLine, newDumpLine, typePhraseOf } from './dumpLines';

/** Wednesday, 11 March 2026, 14:30 local time (the suite runs in Europe/Berlin). */
const NOW = new Date(2026, 2, 11, 14, 30);
const TODAY = '2026-03-11';
const TOMORROW = '2026-03-12';
const FRIDAY = '2026-03-13';
const at = (day: number, hours: number): string => new Date(2026, 2, day, hours, 0).toISOString();

const NO_DEFAULTS: DumpDefaults = { place: { ...INBOX_PLACE }, when: null };
const TODAY_DEFAULT: DumpDefaults = {
  place: { ...INBOX_PLACE },
  when: { day: TODAY, evening: false, someday: false },
};
const TOMORROW_DEFAULT: DumpDefaults = {
  place: { ...INBOX_PLACE },
  when: { day: TOMORROW, evening: false, someday: false },
};
const NO_DATE = { day: null, evening: false, someday: false };

function line(text: string, own: Partial<DumpLine> = {}): DumpLine {
  return { id: 'l1', text, ...own };
}

describe('interpretDumpLine', () => {
  it.each<[string, DumpLine, DumpDefaults, Record<string, unknown>]>([
    [
      'a leading type word gives the type and its phrase',
      line('Идея: новый проект'),
      NO_DEFAULTS,
      {
        typePhrase: 'Идея:',
        type: 'idea',
        input: { title: 'Новый проект', type: 'idea', source: 'brain_dump' },
      },
    ],
    [
      'a line with its own when keeps its date words and gets no reminder or repeat',
      line('Meet Ann tomorrow at 5pm every week', { when: { day: TODAY, evening: false, someday: false } }),
      NO_DEFAULTS,
      {
        when: { day: TODAY, evening: false, someday: false },
        remindAt: null,
        recurrence: null,
        input: {
          title: 'Meet Ann tomorrow at 5pm every week',
          type: 'task',
          source: 'brain_dump',
          scheduledFor: TODAY,
        },
      },
    ],
    [
      'typed words give the day, the reminder and the repeat',
      line('Meet Ann tomorrow at 5pm every week'),
      NO_DEFAULTS,
      {
        when: { day: TOMORROW, evening: false, someday: false },
        remindAt: at(12, 17),
        recurrence: { freq: 'weekly' },
        input: { title: 'Meet Ann', type: 'task', source: 'brain_dump', scheduledFor: TOMORROW },
      },
    ],
    [
      'a today word gives today',
      line('срочно позвонить'),
      NO_DEFAULTS,
      {
        when: { day: TODAY, evening: false, someday: false },
        input: { title: 'срочно позвонить', type: 'task', source: 'brain_dump', scheduledFor: TODAY },
      },
    ],
    [
      'No date beats the default Today and a typed day',
      line('Кино завтра', { when: NO_DATE }),
      TODAY_DEFAULT,
      { when: NO_DATE, input: { title: 'Кино завтра', type: 'task', source: 'brain_dump' } },
    ],
    [
      'the default when fills a line without words for it',
      line('Кино'),
      TOMORROW_DEFAULT,
      { input: { title: 'Кино', type: 'task', source: 'brain_dump', scheduledFor: TOMORROW } },
    ],
    [
      'a typed weekday beats the default when',
      line('Кино в пятницу'),
      TOMORROW_DEFAULT,
      { input: { title: 'Кино', type: 'task', source: 'brain_dump', scheduledFor: FRIDAY } },
    ],
    [
      'a someday word',
      line('когда-нибудь выучить испанский'),
      TODAY_DEFAULT,
      {
        when: { day: null, evening: false, someday: true },
        input: { title: 'выучить испанский', type: 'task', source: 'brain_dump', someday: true },
      },
    ],
    [
      'the evening',
      line('Кино сегодня вечером'),
      NO_DEFAULTS,
      { input: { title: 'Кино', type: 'task', source: 'brain_dump', scheduledFor: TODAY, evening: true } },
    ],
    [
      'someday of its own wins over an evening of its own',
      line('Кино', { when: { day: null, evening: true, someday: true } }),
      NO_DEFAULTS,
      { input: { title: 'Кино', type: 'task', source: 'brain_dump', someday: true } },
    ],
    [
      'tags, and the line’s own type, priority and place',
      line('#дом убрать', { type: 'note', priority: 'high', place: { projectId: 'p1', areaId: 'a1' } }),
      NO_DEFAULTS,
      {
        type: 'note',
        place: { projectId: 'p1', areaId: 'a1' },
        input: {
          title: 'убрать',
          type: 'note',
          source: 'brain_dump',
          tags: ['дом'],
          priority: 'high',
          projectId: 'p1',
          areaId: 'a1',
        },
      },
    ],
    [
      'the default place, and no priority for null',
      line('Кино', { priority: null }),
      { place: { inbox: false, projectId: null, areaId: null }, when: null },
      { input: { title: 'Кино', type: 'task', source: 'brain_dump', inbox: false } },
    ],
  ])('%s', (_name, dumpLine, defaults, expected) => {
    const reading = interpretDumpLine(dumpLine, defaults, NOW);
    expect(reading).toMatchObject(expected);
    expect(reading?.input).toEqual(expected.input);
  });

  it.each(['', '   ', '\t'])('a blank line %j reads as nothing', (text) => {
    expect(interpretDumpLine(line(text), TODAY_DEFAULT, NOW)).toBeNull();
  });

  it('gives the input members in a fixed order', () => {
    const reading = interpretDumpLine(
      line('Кино сегодня вечером #a', { priority: 'low' }),
      { place: { projectId: 'p1', areaId: null }, when: null },
      NOW,
    );
    expect(Object.keys(reading?.input ?? {})).toEqual([
      'title',
      'type',
      'source',
      'tags',
      'scheduledFor',
      'evening',
      'priority',
      'projectId',
      'areaId',
    ]);
  });

  it('never hands out the defaults it was given', () => {
    const defaults: DumpDefaults = {
      place: { ...INBOX_PLACE },
      when: { day: TODAY, evening: false, someday: false },
    };
    const reading = interpretDumpLine(line('Кино'), defaults, NOW);
    expect(reading?.when).not.toBe(defaults.when);
    expect(reading?.place).not.toBe(defaults.place);
  });
});

describe('typePhraseOf', () => {
  it.each<[string, string, string | null]>([
    ['Идея: новый проект', 'Новый проект', 'Идея:'],
    ['прочитать — Война и мир', 'Война и мир', 'прочитать —'],
    ['новый проект', 'новый проект', null],
    ['проект: проект', 'Проект', 'проект:'],
    ['abc', 'zzz', null],
  ])('%j with the title %j gives %j', (text, title, expected) => {
    expect(typePhraseOf(text, title)).toBe(expected);
  });
});

describe('dumpDefaultsFor', () => {
  it.each<[CaptureContext, DumpDefaults]>([
    [
      { projectId: 'p1', areaId: 'a1' },
      { place: { projectId: 'p1', areaId: 'a1' }, when: null },
    ],
    [{ projectId: 'p1' }, { place: { projectId: 'p1', areaId: null }, when: null }],
    [{ areaId: 'a1' }, { place: { projectId: null, areaId: 'a1' }, when: null }],
    [{ inbox: false }, { place: { inbox: false, projectId: null, areaId: null }, when: null }],
    [{}, { place: { ...INBOX_PLACE }, when: null }],
    [
      { someday: true, today: true },
      { place: { ...INBOX_PLACE }, when: { day: null, evening: false, someday: true } },
    ],
    [{ today: true }, { place: { ...INBOX_PLACE }, when: { day: TODAY, evening: false, someday: false } }],
    [{ evening: true }, { place: { ...INBOX_PLACE }, when: { day: TODAY, evening: true, someday: false } }],
    [
      { scheduledFor: TOMORROW, inbox: false },
      {
        place: { inbox: false, projectId: null, areaId: null },
        when: { day: TOMORROW, evening: false, someday: false },
      },
    ],
    [
      { scheduledFor: new Date(2026, 2, 13).toISOString() },
      { place: { ...INBOX_PLACE }, when: { day: FRIDAY, evening: false, someday: false } },
    ],
  ])('%j gives %j', (context, expected) => {
    expect(dumpDefaultsFor(context, NOW)).toEqual(expected);
  });
});

describe('newDumpLine', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('names each line by the time and a counter, unique within the same millisecond', () => {
    vi.useFakeTimers({ now: NOW });
    const stamp = `l${NOW.getTime().toString(36)}`;
    const lines = [newDumpLine('a'), newDumpLine(), newDumpLine('c')];
    expect(lines.map((made) => made.text)).toEqual(['a', '', 'c']);
    expect(new Set(lines.map((made) => made.id)).size).toBe(3);
    for (const made of lines) expect(made.id).toMatch(new RegExp(`^${stamp}[0-9a-z]+$`));
    expect(lines[0]).toEqual({ id: lines[0]?.id, text: 'a' });
  });
});
