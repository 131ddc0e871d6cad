/**
 * Tidying of what is left of a capture line once its date, time, repeat or
 * someday phrases are cut out. Both ends are trimmed by scanning characters,
 * never by an end-anchored pattern, so a long line costs linear time.
 */

import { isUpperCaseLetter } from './phraseMatch';

const LEADING_DROP = new Set([' ', ',', '.', ';', ':', '—', '–', '-']);
/** A full stop, "!" and "?" at the end belong to the sentence and stay. */
const TRAILING_DROP = new Set([' ', ',', ';', ':', '—', '–', '-']);
/** Prepositions left dangling at the end once a phrase after them is cut out. */
const DANGLING_WORDS = new Set([
  'с',
  'со',
  'до',
  'к',
  'ко',
  'в',
  'во',
  'на',
  'from',
  'by',
  'on',
  'at',
  'starting',
]);

function trimSet(text: string, leading: Set<string>, trailing: Set<string>): string {
  let start = 0;
  let end = text.length;
  while (start < end && leading.has(text.charAt(start))) start++;
  while (end > start && trailing.has(text.charAt(end - 1))) end--;
  return text.slice(start, end).trim();
}

/** Drops, one after another, lower-case prepositions standing alone at the end (the text has single spaces only). */
function dropDanglingWords(text: string): string {
  let end = text.length;
  for (;;) {
    const lastSpace = text.lastIndexOf(' ', end - 1);
    if (!DANGLING_WORDS.has(text.slice(lastSpace + 1, end))) return text.slice(0, end);
    end = Math.max(lastSpace, 0);
  }
}

/**
 * The spaces that go: before , . ; : and before a "!" or "?" that ends a word or the
 * text; a "!" or "?" that opens a word ("!1", "?why") keeps its space.
 */
const SPACE_BEFORE_MARK = / (?=[,.;:]|[!?]+(?:[\s,.;:]|$))/g;

/**
 * Whitespace runs become one space, spaces before punctuation go (see above), the
 * separators at both ends go (a closing full stop, "!" or "?" stays), and
 * dangling prepositions at the end go.
 */
export function cleanCaptureTitle(text: string): string {
  const spaced = text.replace(/\s+/gu, ' ').replace(SPACE_BEFORE_MARK, '');
  return dropDanglingWords(trimSet(spaced, LEADING_DROP, TRAILING_DROP));
}

function firstCodePoint(text: string): string {
  const code = text.codePointAt(0);
  return code === undefined ? '' : String.fromCodePoint(code);
}

/** Whether the first non-blank character of the text is an upper-case letter. */
function startsUpperCase(text: string): boolean {
  const first = /\S/u.exec(text);
  return first !== null && isUpperCaseLetter(firstCodePoint(text.slice(first.index)));
}

/** The cleaned text with its first character in upper case when the text as typed began with a capital. */
export function keepLeadingCapital(text: string, cleaned: string): string {
  if (cleaned === '' || !startsUpperCase(text)) return cleaned;
  const first = firstCodePoint(cleaned);
  return first.toUpperCase() + cleaned.slice(first.length);
}
