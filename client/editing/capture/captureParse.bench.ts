/**
 * Timings of reading and highlighting capture text: one long line at 10,000 and 100,000
 * characters (linear time shows as about ten times the cost for ten times the length), and a
 * brain dump of 500 lines read and highlighted as the dialog does on every change.
 */
import { bench, describe } from 'vitest';
import { captureHighlights } from './captureHighlights';
import { parseCaptureText } from './captureParse';
import { INBOX_PLACE, type DumpDefaults } from './captureTypes';
import { interpretDumpLine, newDumpLine } from './dumpLines';

const NOW = new Date(2026, 2, 11, 14, 30);

function fill(unit: string, length: number): string {
  return unit.repeat(Math.ceil(length / unit.length)).slice(0, length);
}

const LONG_LINES: [string, (length: number) => string][] = [
  ['words, a day and a time', (n) => `${fill('позвонить маме ', n)} завтра в 9`],
  ['many tags', (n) => `Купить ${fill('#дом #work ', n)}`],
  ['glued hashes', (n) => fill('#a#b#c', n)],
  ['repeated day words', (n) => fill('завтра ', n)],
];

function readAndHighlight(text: string): void {
  const parse = parseCaptureText(text, NOW);
  captureHighlights(text, { when: parse.whenPhrases, someday: parse.somedayPhrase });
}

for (const length of [10_000, 100_000]) {
  describe(`parse and highlight one line of ${length} characters`, () => {
    for (const [name, make] of LONG_LINES) {
      const line = make(length);
      bench(name, () => {
        readAndHighlight(line);
      });
    }
  });
}

const SAMPLE_LINES = [
  'Позвонить маме завтра в 9 #семья',
  'Call mum next friday at 5pm',
  'Идея: новый логотип #design',
  'Оплатить счёт каждый месяц',
  'когда-нибудь выучить испанский',
  'Прочитать: статья про вёрстку',
  'Gym every mon, wed and fri at 7pm',
  'срочно ответить клиенту',
  'Почему падает сборка?',
  'Купить хлеб',
];
const DUMP = Array.from({ length: 500 }, (_, i) =>
  newDumpLine(`${SAMPLE_LINES[i % SAMPLE_LINES.length]} ${i}`),
);
const DEFAULTS: DumpDefaults = { place: { ...INBOX_PLACE }, when: null };

describe('brain dump of 500 lines', () => {
  bench('read and highlight every line', () => {
    for (const line of DUMP) {
      const reading = interpretDumpLine(line, DEFAULTS, NOW);
      if (!reading) continue;
      captureHighlights(line.text, {
        type: reading.typePhrase,
        when: reading.words.whenPhrases,
        someday: reading.words.somedayPhrase,
      });
    }
  });
});
