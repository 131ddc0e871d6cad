/**
 * Long adversarial lines: every pattern on typed text is searched in time
 * proportional to the text, so these finish at once and give the same
 * answers as short lines. (The timings are in quickDate.bench.ts.)
 */

import { describe, expect, it } from 'vitest';
import { classifyLine, splitCaptureLines } from './classify';
import { parseQuickDate, parseSomeday } from './quickDate';
import { parseRecurrencePhrase } from './recurrencePhrase';
import { cleanCaptureTitle } from './titleCleaning';

const LENGTH = 10_000;
const WEDNESDAY = new Date(2026, 2, 11, 14, 30);

/** `unit` repeated up to LENGTH characters. */
const fill = (unit: string, length = LENGTH) => unit.repeat(Math.ceil(length / unit.length)).slice(0, length);

describe(`lines of ${LENGTH} characters`, () => {
  it.each([
    [
      'a whitespace run before the day phrase',
      `купить${fill(' ')}завтра`,
      { day: '2026-03-12', title: 'купить' },
    ],
    [
      'separators at both ends',
      `${fill(',;')} купить завтра ${fill(' -')}`,
      { day: '2026-03-12', title: 'купить' },
    ],
    [
      'a whitespace run inside the bare hour',
      `Встреча завтра в${fill(' ')}9`,
      { day: '2026-03-12', time: { hours: 9, minutes: 0 }, title: 'Встреча' },
    ],
    ['repeated prepositions', `Встреча ${fill('в ')}завтра`, { day: '2026-03-12', title: 'Встреча' }],
    [
      'a long weekday list',
      `Gym every mon${fill(', wed')}`,
      { day: '2026-03-11', recurrence: { freq: 'weekly', weekdays: [1, 3] }, title: 'Gym' },
    ],
    [
      'digits that almost form dates and times',
      `${fill('1.1 1:1 11.1 ')} Отчёт завтра`,
      { day: '2026-03-12' },
    ],
  ])('%s', (_name, line, expected) => {
    expect(parseQuickDate(line, WEDNESDAY)).toMatchObject(expected);
  });

  it.each([
    ['every-words that never finish', fill('every каждые ')],
    ['counts without units', `через${fill(' 1')}`],
    ['months without days', fill('мая марта may ')],
    ['digits and dots', fill('11.')],
    ['hour words without hours', fill('в ч. at am ')],
  ])('%s: no phrase', (_name, line) => {
    expect(parseQuickDate(line, WEDNESDAY)).toBeNull();
  });

  it('a line of only prepositions and a day phrase leaves no title', () => {
    expect(parseQuickDate(`${fill('в ')}завтра`, WEDNESDAY)).toBeNull();
  });

  it('finds a repeat phrase after many false starts', () => {
    const line = `${fill('every ')} каждый день`;
    expect(parseRecurrencePhrase(line)).toEqual({
      rule: { freq: 'daily' },
      index: LENGTH + 1,
      phrase: 'каждый день',
    });
  });

  it('finds a someday phrase after many near misses', () => {
    expect(parseSomeday(`${fill('когда ')} когда-нибудь съездить`)?.phrase).toBe('когда-нибудь');
  });

  it('cleans a title made of separators', () => {
    expect(cleanCaptureTitle(`${fill(' ,')}x${fill(', ')}`)).toBe('x');
  });

  it('classifies and splits long text', () => {
    expect(classifyLine(`${fill('a ')}?`)).toMatchObject({ type: 'question', confidence: 0.8 });
    expect(splitCaptureLines(fill('. '))).toHaveLength(1);
    expect(splitCaptureLines('Да. '.repeat(LENGTH / 4))).toEqual(Array(LENGTH / 4).fill('Да.'));
    expect(splitCaptureLines(`${fill('a.   ')}B`)).toHaveLength(2);
  });
});
