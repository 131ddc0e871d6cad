/**
 * Timings of the recurrence arithmetic: one next occurrence with the zone
 * formatters warm, and the step search from anchors 1, 10 and 50 years back,
 * which should cost about the same whatever the distance.
 */

import { bench, describe } from 'vitest';
import type { RecurrenceRule } from '../model/records';
import { nextOccurrence, occurrenceStepsAfter } from './recurrence';

const ZONE = 'Europe/Berlin';
const AFTER = '2026-03-11T13:30:00.000Z';

const RULES: [string, RecurrenceRule][] = [
  ['daily', { freq: 'daily', timeZone: ZONE }],
  ['weekly on Monday, Wednesday and Friday', { freq: 'weekly', weekdays: [1, 3, 5], timeZone: ZONE }],
  ['monthly on the 31st', { freq: 'monthly', dayOfMonth: 31, timeZone: ZONE }],
];

function anchorYearsBack(years: number): string {
  const anchor = new Date(AFTER);
  anchor.setUTCFullYear(anchor.getUTCFullYear() - years);
  return anchor.toISOString();
}

describe('nextOccurrence', () => {
  for (const [name, rule] of RULES) {
    bench(name, () => void nextOccurrence('2026-03-27T08:00:00.000Z', rule, 3));
  }
});

describe('occurrenceStepsAfter', () => {
  for (const [name, rule] of RULES) {
    for (const years of [1, 10, 50]) {
      const anchor = anchorYearsBack(years);
      bench(`${name}, anchor ${years} years back`, () => void occurrenceStepsAfter(anchor, rule, AFTER));
    }
  }
});
