import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { captureHighlights, type HighlightPhrases } from './captureHighlights';
import type { HighlightSegment } from './captureTypes';

const plain = (text: string, start: number): HighlightSegment => ({ text, key: `t${start}` });
const mark = (kind: HighlightSegment['kind'], text: string, start: number): HighlightSegment => ({
  text,
  kind,
  key: `${kind}:${start}`,
});

describe('captureHighlights', () => {
  it.each<[string, string, HighlightPhrases, HighlightSegment[]]>([
    [
      'a repeated when phrase marks its first occurrence; tags are marked too',
      'завтра завтра #a',
      { when: ['завтра'] },
      [mark('when', 'завтра', 0), plain(' завтра ', 6), mark('tag', '#a', 14)],
    ],
    [
      'a when phrase missing from the text gets no mark',
      'купить хлеб',
      { when: ['завтра'] },
      [plain('купить хлеб', 0)],
    ],
    ['phrases match letter case exactly', 'Завтра', { when: ['завтра'] }, [plain('Завтра', 0)]],
    [
      'the type phrase, a tag and the rest',
      'Идея: #x новое',
      { type: 'Идея:' },
      [mark('type', 'Идея:', 0), plain(' ', 5), mark('tag', '#x', 6), plain(' новое', 8)],
    ],
    [
      'two equal when phrases take two occurrences',
      'в 9 и в 9',
      { when: ['в 9', 'в 9'] },
      [mark('when', 'в 9', 0), plain(' и ', 3), mark('when', 'в 9', 6)],
    ],
    [
      'an occurrence overlapping an earlier mark is passed over',
      'ааа',
      { type: 'аа', someday: 'аа' },
      [mark('type', 'аа', 0), plain('а', 2)],
    ],
    [
      'the someday phrase takes the next free occurrence after an overlap',
      'xyxyxy',
      { type: 'yx', someday: 'xy' },
      [plain('x', 0), mark('type', 'yx', 1), plain('y', 3), mark('someday', 'xy', 4)],
    ],
    [
      'when phrases are trimmed; adjacent marks stay apart',
      'когда-нибудь завтра',
      { someday: 'когда-нибудь', when: [' завтра '] },
      [mark('someday', 'когда-нибудь', 0), plain(' ', 12), mark('when', 'завтра', 13)],
    ],
    [
      'a tag inside a phrase is not marked on its own',
      'a #b c',
      { when: ['#b c'] },
      [plain('a ', 0), mark('when', '#b c', 2)],
    ],
    [
      'every tag word is marked, repeats included, glued hashes not',
      '#a x#y #a#b',
      {},
      [mark('tag', '#a', 0), plain(' x#y ', 2), mark('tag', '#a', 7), plain('#b', 9)],
    ],
    [
      'empty and absent phrases are skipped',
      'abc',
      { type: '', someday: null, when: ['', '  '] },
      [plain('abc', 0)],
    ],
    ['an empty text has no segments', '', { when: ['x'] }, []],
  ])('%s', (_name, text, phrases, expected) => {
    expect(captureHighlights(text, phrases)).toEqual(expected);
  });

  const VOCABULARY = [
    'завтра',
    'в 9',
    'когда-нибудь',
    'каждый день',
    'Идея:',
    'tomorrow',
    'at 5pm',
    '#тег',
    '#a#b',
    '#',
    'x#y',
    'купить',
    'хлеб',
    ' ',
    '  ',
    '\t',
  ];
  const word = fc.constantFrom(...VOCABULARY);
  const textArb = fc.array(word, { maxLength: 14 }).map((words) => words.join(''));
  const phrase = fc.option(word, { nil: undefined });
  const TAG_WORD = /(?<!\S)#[\p{L}\p{M}\p{Nd}_-]+/gu;

  it('covers the text exactly with runs that never overlap and keep the placing order', () => {
    fc.assert(
      fc.property(textArb, phrase, phrase, fc.array(word, { maxLength: 3 }), (text, type, someday, when) => {
        const segments = captureHighlights(text, { type, someday, when });
        expect(segments.map((segment) => segment.text).join('')).toBe(text);

        let at = 0;
        const marked = new Map<string, number[]>();
        for (const [index, segment] of segments.entries()) {
          expect(segment.text).not.toBe('');
          expect(segment.key).toBe(segment.kind ? `${segment.kind}:${at}` : `t${at}`);
          if (!segment.kind && index + 1 < segments.length) expect(segments[index + 1]?.kind).toBeDefined();
          if (segment.kind) marked.set(segment.kind, [...(marked.get(segment.kind) ?? []), at]);
          at += segment.text.length;
        }

        // The type phrase is placed first, so nothing can take its first occurrence.
        if (type?.trim() && text.includes(type)) expect(marked.get('type')).toEqual([text.indexOf(type)]);
        // The someday phrase comes next: its first occurrence clear of the type mark.
        const typeAt = marked.get('type')?.[0];
        const clearOfType = (start: number): boolean =>
          typeAt === undefined ||
          !type ||
          start + (someday ?? '').length <= typeAt ||
          typeAt + type.length <= start;
        if (someday) {
          let free: number | undefined;
          for (
            let i = text.indexOf(someday);
            i !== -1 && free === undefined;
            i = text.indexOf(someday, i + 1)
          ) {
            if (clearOfType(i)) free = i;
          }
          expect(marked.get('someday')?.[0]).toBe(free);
        }
        // At most one mark per phrase; each phrase mark holds its phrase.
        expect((marked.get('type') ?? []).length).toBeLessThanOrEqual(type ? 1 : 0);
        expect((marked.get('someday') ?? []).length).toBeLessThanOrEqual(someday ? 1 : 0);
        expect((marked.get('when') ?? []).length).toBeLessThanOrEqual(when.length);
        for (const segment of segments) {
          if (segment.kind === 'type') expect(segment.text).toBe(type);
          if (segment.kind === 'someday') expect(segment.text).toBe(someday);
          if (segment.kind === 'when') expect(when.map((w) => w.trim())).toContain(segment.text);
        }
        // A tag word is marked whole as a tag unless an earlier phrase mark covers part of it.
        const tagStarts = marked.get('tag') ?? [];
        for (const match of text.matchAll(TAG_WORD)) {
          const covered = segments.some((segment, index) => {
            const start = segments.slice(0, index).reduce((sum, s) => sum + s.text.length, 0);
            return (
              segment.kind !== undefined &&
              segment.kind !== 'tag' &&
              start < match.index + match[0].length &&
              match.index < start + segment.text.length
            );
          });
          expect(tagStarts.includes(match.index)).toBe(!covered);
        }
        expect(tagStarts.length).toBeLessThanOrEqual([...text.matchAll(TAG_WORD)].length);
      }),
      { numRuns: 400 },
    );
  });
});
