import { describe, expect, it } from 'vitest';
import { matchesAllWords, normalizeSearchText, searchExcerpt, subsequenceScore } from './search';

describe('normalizeSearchText', () => {
  it.each([
    ['Ёлка', 'елка'],
    ['ёж', 'еж'],
    ['Café', 'cafe'],
    ['Йогурт', 'иогурт'],
    ['ПРИВЕТ World', 'привет world'],
    ['ﬁle', 'file'],
    ['Cafe\u0301 NOIR', 'cafe noir'],
    ['Tab\tLine\nEND', 'tab\tline\nend'],
  ])('%s folds to %s', (text, folded) => {
    expect(normalizeSearchText(text)).toBe(folded);
  });
});

describe('subsequenceScore', () => {
  it.each([
    ['inb', 'Inbox', 0.02],
    ['inb', 'Big inbox zero', 1.11],
    ['ibx', 'Inbox', 0.02],
    ['', 'Anything', 0],
    ['cafe', 'Café', 0],
    ['е', 'Ёлка', 0.03],
    ['и', 'Йод', 0.02],
    ['tr', '🚀 trip', 3.05],
  ])('%s against %s scores %d', (query, label, score) => {
    expect(subsequenceScore(query, label)).toBeCloseTo(score, 10);
  });

  it.each([
    ['xyz', 'Inbox'],
    ['xobni', 'Inbox'],
    ['inboxx', 'Inbox'],
  ])('%s against %s does not match', (query, label) => {
    expect(subsequenceScore(query, label)).toBe(-1);
  });
});

describe('matchesAllWords', () => {
  it.each([
    ['plumber kitchen', 'Call the PLUMBER about the kitchen sink', true],
    ['  kitchen   plumber ', 'Call the plumber about the kitchen sink', true],
    ['plumber garden', 'Call the plumber about the kitchen sink', false],
    ['ёлка', 'купить елку', false],
    ['елк', 'Купить Ёлку', true],
    ['', 'anything', true],
  ])('%s in %s is %s', (query, text, result) => {
    expect(matchesAllWords(query, text)).toBe(result);
  });
});

describe('searchExcerpt', () => {
  const long =
    'The first part of this note talks about nothing in particular, then the invoice number arrives and the text goes on for a good while after it, well past the limit of the excerpt.';

  it('a hit past 35 characters gets a leading "…" and starts after a space', () => {
    const excerpt = searchExcerpt('invoice', long);
    expect(excerpt.startsWith('…')).toBe(true);
    const hit = long.indexOf('invoice');
    const start = long.indexOf(' ', hit - 35) + 1;
    expect(start).toBeGreaterThan(hit - 35);
    // The rest of the text fits in 140 characters, so the end is not cut.
    expect(excerpt).toBe(`…${long.slice(start)}`);
  });

  it.each([
    ['plain ASCII', long],
    ['an accent', long.replace('nothing', 'nöthing')],
    ['a ligature that folds to two letters', long.replace('first', 'ﬁrst')],
  ])('with %s before the hit, the excerpt starts at the same original space', (_name, text) => {
    const hit = text.indexOf('invoice');
    const start = text.indexOf(' ', hit - 35) + 1;
    expect(searchExcerpt('invoice', text)).toBe(`…${text.slice(start)}`);
  });

  it('a hit near the start has no leading "…" and a cut end gets a trailing one', () => {
    const excerpt = searchExcerpt('first', long);
    expect(excerpt.startsWith('The first')).toBe(true);
    expect(excerpt.endsWith('…')).toBe(true);
    expect(excerpt.length).toBe(141);
  });

  it('takes the earliest hit of any word and collapses white space', () => {
    expect(searchExcerpt('sink plumber', 'Call   the\nplumber about the sink')).toBe(
      'Call the plumber about the sink',
    );
  });

  it('maps folded hits back to the original text', () => {
    expect(searchExcerpt('елку', 'Купить Ёлку', 140)).toBe('Купить Ёлку');
  });

  it.each([
    ['no hit', 'zebra', long],
    ['an empty query', '   ', long],
    ['an empty text', 'invoice', '  '],
  ])('%s gives an empty text', (_name, query, text) => {
    expect(searchExcerpt(query, text)).toBe('');
  });
});
