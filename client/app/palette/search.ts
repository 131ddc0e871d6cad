/**
 * The palette's text matching: folding (accents, case, "ё"), the subsequence score of a label, the
 * all-words fallback and the excerpt around the first hit.
 */

const COMBINING_MARKS = /[\u0300-\u036f]/g;
const BEYOND_ASCII = /[^\t\n\r -~]/;

/** Compatibility-decomposed, without combining marks, lower-cased, "ё" as "е". */
export function normalizeSearchText(text: string): string {
  // Printable ASCII and line breaks decompose to themselves and have no marks: lower-casing is the
  // whole fold. Anything else takes the full path.
  if (!BEYOND_ASCII.test(text)) return text.toLowerCase();
  return text.normalize('NFKD').replace(COMBINING_MARKS, '').toLowerCase().replace(/ё/g, 'е');
}

/**
 * Lower is better: the position of the first matched character plus 0.01 per UTF-16 unit the
 * stored label is longer than the folded query; −1 when the query is not a subsequence.
 */
export function subsequenceScore(
  foldedQuery: string,
  label: string,
  foldedLabel = normalizeSearchText(label),
): number {
  const queryLength = foldedQuery.length;
  if (queryLength === 0) return 0;
  let pointer = 0;
  let wanted = foldedQuery.charCodeAt(0);
  let first = -1;
  for (let index = 0; index < foldedLabel.length; index += 1) {
    if (foldedLabel.charCodeAt(index) !== wanted) continue;
    if (pointer === 0) first = index;
    pointer += 1;
    if (pointer === queryLength) return first + 0.01 * (label.length - queryLength);
    wanted = foldedQuery.charCodeAt(pointer);
  }
  return -1;
}

/** The folded, trimmed query's words (none for a blank query). */
export function queryWords(query: string): string[] {
  return normalizeSearchText(query)
    .trim()
    .split(/\s+/)
    .filter((word) => word.length > 0);
}

/** Whether every word of the query occurs somewhere in the (already folded) text. */
export function matchesFoldedWords(words: readonly string[], foldedText: string): boolean {
  return words.every((word) => foldedText.includes(word));
}

export function matchesAllWords(query: string, text: string): boolean {
  return matchesFoldedWords(queryWords(query), normalizeSearchText(text));
}

const EXCERPT_LEAD = 35;

/**
 * A text prepared for excerpts: white space collapsed, folded, and where each folded unit came
 * from; no origins when every unit folds to one unit in its place (plain ASCII).
 */
export interface ExcerptSource {
  collapsed: string;
  folded: string;
  origins: Int32Array | null;
}

export function excerptSource(text: string): ExcerptSource {
  const collapsed = text.replace(/\s+/g, ' ').trim();
  if (!BEYOND_ASCII.test(collapsed)) return { collapsed, folded: collapsed.toLowerCase(), origins: null };
  const pieces: string[] = [];
  const origins: number[] = [];
  let offset = 0;
  for (const character of collapsed) {
    const code = character.charCodeAt(0);
    const piece = code < 128 ? character.toLowerCase() : normalizeSearchText(character);
    pieces.push(piece);
    for (let index = 0; index < piece.length; index += 1) origins.push(offset);
    offset += character.length;
  }
  return { collapsed, folded: pieces.join(''), origins: Int32Array.from(origins) };
}

/** The excerpt of a prepared text around the earliest hit of the (folded) words. */
export function excerptFrom(source: ExcerptSource, words: readonly string[], maxLength = 140): string {
  const { collapsed, folded, origins } = source;
  if (collapsed.length === 0 || words.length === 0) return '';
  let earliest = -1;
  for (const word of words) {
    const hit = folded.indexOf(word);
    if (hit >= 0 && (earliest < 0 || hit < earliest)) earliest = hit;
  }
  if (earliest < 0) return '';
  const position = origins ? (origins[earliest] ?? 0) : earliest;
  let start = Math.max(0, position - EXCERPT_LEAD);
  if (start > 0) {
    const space = collapsed.indexOf(' ', start);
    if (space >= 0 && space < position) start = space + 1;
  }
  const end = Math.min(collapsed.length, start + maxLength);
  const piece = collapsed.slice(start, end).trim();
  return `${start > 0 ? '…' : ''}${piece}${end < collapsed.length ? '…' : ''}`;
}

/** A piece of the text around the earliest hit of a query word, with "…" where it was cut. */
export function searchExcerpt(query: string, text: string, maxLength = 140): string {
  return excerptFrom(excerptSource(text), queryWords(query), maxLength);
}
