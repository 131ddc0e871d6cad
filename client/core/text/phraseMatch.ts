/**
 * Matching of whole-word phrases in capture text. A phrase counts only when
 * the character before it and the character after it are not a letter or a
 * decimal digit of any script; letter case is ignored. Every pattern used on
 * typed text keeps its quantifiers flat (no repetition inside a repetition),
 * so that a search costs time proportional to the text's length.
 */

const NOT_AFTER_WORD = '(?<![\\p{L}\\p{Nd}])';
const NOT_BEFORE_WORD = '(?![\\p{L}\\p{Nd}])';

/** A case-insensitive pattern for `source` standing as whole words. */
export function wholeWords(source: string, flags = 'iu'): RegExp {
  return new RegExp(`${NOT_AFTER_WORD}(?:${source})${NOT_BEFORE_WORD}`, flags);
}

/** Alternatives for a regular expression, longest first, so a longer word is tried before its prefix. */
export function anyOf(words: readonly string[]): string {
  return [...words]
    .sort((a, b) => b.length - a.length)
    .map((word) => word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))
    .join('|');
}

/** A found phrase: where it starts and ends in the text, its text and the captured groups. */
export interface FoundPhrase {
  start: number;
  end: number;
  text: string;
  groups: (string | undefined)[];
}

function found(match: RegExpExecArray): FoundPhrase {
  return {
    start: match.index,
    end: match.index + match[0].length,
    text: match[0],
    groups: match.slice(1),
  };
}

/** The leftmost occurrence of the pattern, or null. */
export function findFirst(text: string, pattern: RegExp): FoundPhrase | null {
  const match = pattern.exec(text);
  return match ? found(match) : null;
}

/**
 * The leftmost occurrence of the pattern that does not reach across one of
 * the `joins` (places where a phrase was cut out), or null. A phrase may
 * start at a join but not hold one inside it: words that stood apart in the
 * typed text never form a phrase.
 */
export function findFirstBetween(
  text: string,
  pattern: RegExp,
  joins: readonly number[],
): FoundPhrase | null {
  if (joins.length === 0) return findFirst(text, pattern);
  const search = new RegExp(
    pattern.source,
    pattern.flags.includes('g') ? pattern.flags : `${pattern.flags}g`,
  );
  for (let match = search.exec(text); match; match = search.exec(text)) {
    const phrase = found(match);
    const join = joins.find((at) => phrase.start < at && at < phrase.end);
    if (join === undefined) return phrase;
    search.lastIndex = phrase.start + 1;
  }
  return null;
}

/** The occurrence of a sticky pattern that starts exactly at `at`, or null. */
export function matchAt(text: string, sticky: RegExp, at: number): FoundPhrase | null {
  sticky.lastIndex = at;
  const match = sticky.exec(text);
  return match ? found(match) : null;
}

/** The text with the phrase replaced by one space. */
export function cutOut(text: string, phrase: FoundPhrase): string {
  return `${text.slice(0, phrase.start)} ${text.slice(phrase.end)}`;
}

/** Whether the character changes under lower-casing, which upper-case and title-case letters do. */
export function isUpperCaseLetter(char: string): boolean {
  return char !== char.toLowerCase();
}
