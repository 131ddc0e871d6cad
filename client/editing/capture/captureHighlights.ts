/** The segments that the highlight layer under a capture input draws for the typed text. */
import type { HighlightKind, HighlightSegment } from './captureTypes';
import { tagWordSpans } from './tags';

/** The phrases a reading recognised, as they stand in the text. */
export interface HighlightPhrases {
  type?: string | null;
  someday?: string | null;
  when?: readonly string[];
}

interface Mark {
  start: number;
  end: number;
  kind: HighlightKind;
}

function overlaps(marks: readonly Mark[], start: number, end: number): boolean {
  return marks.some((mark) => start < mark.end && mark.start < end);
}

/** The first occurrence of the phrase clear of the marks already placed, marked; none when there is none. */
function placePhrase(
  text: string,
  marks: Mark[],
  phrase: string | null | undefined,
  kind: HighlightKind,
): void {
  if (!phrase) return;
  for (let at = text.indexOf(phrase); at !== -1; at = text.indexOf(phrase, at + 1)) {
    if (!overlaps(marks, at, at + phrase.length)) {
      marks.push({ start: at, end: at + phrase.length, kind });
      return;
    }
  }
}

/**
 * The text cut into plain and marked runs that cover it exactly: the type phrase, the someday
 * phrase and each when phrase at their first free occurrence, in that order, then every tag word
 * that no phrase covers.
 */
export function captureHighlights(text: string, phrases: HighlightPhrases = {}): HighlightSegment[] {
  const marks: Mark[] = [];
  placePhrase(text, marks, phrases.type, 'type');
  placePhrase(text, marks, phrases.someday, 'someday');
  for (const phrase of phrases.when ?? []) placePhrase(text, marks, phrase.trim(), 'when');
  const placed = [...marks];
  for (const span of tagWordSpans(text)) {
    if (!overlaps(placed, span.start, span.end)) marks.push({ ...span, kind: 'tag' });
  }
  marks.sort((a, b) => a.start - b.start);

  const segments: HighlightSegment[] = [];
  let at = 0;
  for (const mark of marks) {
    if (mark.start > at) segments.push({ text: text.slice(at, mark.start), key: `t${at}` });
    segments.push({
      text: text.slice(mark.start, mark.end),
      kind: mark.kind,
      key: `${mark.kind}:${mark.start}`,
    });
    at = mark.end;
  }
  if (at < text.length) segments.push({ text: text.slice(at), key: `t${at}` });
  return segments;
}
