import { describe, expect, it } from 'vitest';
import { compareSortTexts, sortText } from './localeOrder';

const collator = new Intl.Collator();
const sign = (value: number) => Math.sign(value);

describe('compareSortTexts', () => {
  it('orders order keys, dates and instants exactly as the runtime collation does', () => {
    const texts = [
      'a',
      'A',
      'B',
      'b',
      'aB',
      'Ab',
      'ab',
      'a0',
      'Z9',
      'zz',
      '0',
      '00',
      'V',
      'Vx',
      'vX',
      '2025-03-13',
      '2025-03-14',
      '2025-03-13T16:00:00.000Z',
      '2025-03-13T09:30:00.000Z',
      '2025-03-12T23:30:00.000Z',
      '2025-03-13T10:00:00+02:00',
      'ß',
      'é',
      'e',
    ];
    for (const a of texts)
      for (const b of texts)
        expect([a, b, sign(compareSortTexts(sortText(a), sortText(b)))]).toEqual([
          a,
          b,
          sign(collator.compare(a, b)),
        ]);
  });
});
