import { describe, expect, it } from 'vitest';
import { useI18n } from '@i18n';
import { matchingSlashEntries, slashQuery } from './slashMenu';

const { t, setLocale } = useI18n();

describe('slashQuery', () => {
  it.each([
    ['/', true, ''],
    ['/ta', true, 'ta'],
    ['/zz', true, 'zz'],
    ['/ x', true, null],
    ['a/ta', true, null],
    ['/ta', false, null],
  ])('reads %j (caret in a paragraph: %s) as %j', (paragraphText, caretInParagraph, expected) => {
    expect(slashQuery({ paragraphText, caretInParagraph })).toBe(expected);
  });
});

describe('matchingSlashEntries', () => {
  it('in English "ta" matches only the table, "zz" nothing, "" everything', () => {
    setLocale('en');
    const label = (entry: { labelKey: Parameters<typeof t>[0] }) => t(entry.labelKey);
    expect(matchingSlashEntries('ta', label).map((e) => e.id)).toEqual(['table']);
    expect(matchingSlashEntries('TA', label).map((e) => e.id)).toEqual(['table']);
    expect(matchingSlashEntries('zz', label)).toEqual([]);
    expect(matchingSlashEntries('', label)).toHaveLength(8);
  });
});
