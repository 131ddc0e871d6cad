/**
 * Timings of the capture text readers: a 500-line brain dump, and long
 * adversarial lines at 10,000 and 100,000 characters. Linear time shows as
 * about ten times the cost for ten times the length.
 */

import { bench, describe } from 'vitest';
import { classifyLine, splitCaptureLines } from './classify';
import { parseQuickDate, parseSomeday } from './quickDate';

const NOW = new Date(2026, 2, 11, 14, 30);

const SAMPLE_LINES = [
  'Купить молоко завтра в 9',
  'Call mum next friday at 5pm',
  'Оплатить счёт каждый месяц',
  'Report 25.12',
  'Идея: новый логотип',
  'Стендап по будням в 10:00',
  'Прочитать книгу когда нибудь',
  'Позвонить через 2 часа',
  'Gym every mon, wed and fri at 7pm',
  'Почему падает сборка?',
];
const BRAIN_DUMP = Array.from({ length: 500 }, (_, i) => `${SAMPLE_LINES[i % SAMPLE_LINES.length]} ${i}`);

function fill(unit: string, length: number): string {
  return unit.repeat(Math.ceil(length / unit.length)).slice(0, length);
}

const ADVERSARIAL: [string, (length: number) => string][] = [
  ['whitespace run', (n) => `купить${fill(' ', n)}завтра`],
  ['separators at both ends', (n) => `${fill(',;', n / 2)} купить завтра ${fill(' -', n / 2)}`],
  ['repeated prepositions', (n) => `Встреча ${fill('в ', n)}завтра`],
  ['only prepositions', (n) => `${fill('в ', n)}завтра`],
  ['every-words that never finish', (n) => fill('every каждые ', n)],
  ['long weekday list', (n) => `Gym every mon${fill(', wed', n)}`],
  ['near dates and times', (n) => `${fill('1.1 1:1 11.1 ', n)} Отчёт завтра`],
  ['digits and dots', (n) => fill('11.', n)],
];

describe('brain dump of 500 lines', () => {
  bench('classify, then parse someday and dates of each line', () => {
    for (const line of BRAIN_DUMP) {
      const classified = classifyLine(line);
      if (!parseSomeday(classified.title)) parseQuickDate(classified.title, NOW);
    }
  });
  bench('split the pasted dump into lines', () => {
    splitCaptureLines(BRAIN_DUMP.join('\n'));
  });
});

for (const length of [10_000, 100_000]) {
  describe(`one line of ${length} characters`, () => {
    for (const [name, make] of ADVERSARIAL) {
      const line = make(length);
      bench(name, () => {
        parseQuickDate(line, NOW);
      });
    }
  });
}
