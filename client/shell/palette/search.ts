/**
 * The palette's text matching: folding (accents, case, "ё"), the subsequence score of a label, the
 * all-words fallback and the excerpt around the first hit.
 */

const COMBINING_MARKS = /[\u0300-\u036f]/g;

/** Compatibility-decomposed, without combining marks, lower-cased, "ё" as "е". */
export function normalizeSearchText(text: string): string {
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
  if (foldedQuery.length === 0) return 0;
  let pointer = 0;
  let first = -1;
  for (let index = 0; index < foldedLabel.length && pointer < foldedQuery.length; index += 1) {
    if (foldedLabel[index] === foldedQuery[pointer]) {
      if (pointer === 0) first = index;
      pointer += 1;
    }
  }
  if (pointer < foldedQuery.length) return -1;
  return first + 0.01 * (label.length - foldedQuery.length);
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

/** A piece of the text around the earliest hit of a query word, with "…" where it was cut. */
export function searchExcerpt(query: string, text: string, maxLength = 140): string {
  const collapsed = text.replace(/\s+/g, ' ').trim();
  const words = queryWords(query);
  if (collapsed.length === 0 || words.length === 0) return '';
  let folded = '';
  const origins: number[] = [];
  let offset = 0;
  for (const character of collapsed) {
    const piece = normalizeSearchText(character);
    folded += piece;
    for (let index = 0; index < piece.length; index += 1) origins.push(offset);
    offset += character.length;
  }
  let earliest = -1;
  for (const word of words) {
    const hit = folded.indexOf(word);
    if (hit >= 0 && (earliest < 0 || hit < earliest)) earliest = hit;
  }
  if (earliest < 0) return '';
  const position = origins[earliest] ?? 0;
  let start = Math.max(0, position - EXCERPT_LEAD);
  if (start > 0) {
    const space = collapsed.indexOf(' ', start);
    if (space >= 0 && space < position) start = space + 1;
  }
  const end = Math.min(collapsed.length, start + maxLength);
  const piece = collapsed.slice(start, end).trim();
  return `${start > 0 ? '…' : ''}${piece}${end < collapsed.length ? '…' : ''}`;
}
