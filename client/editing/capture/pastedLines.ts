/** The capture lines of a pasted text: one per line, list marks and check boxes gone. */
import { splitCaptureLines } from '@core';

/**
 * Leading whitespace, then a list mark («-», «•», «2)», «1.») with whitespace after it, then a
 * check box «[ ]», «[x]» (Latin or Cyrillic x, either case) with the whitespace after it.
 */
const LINE_LEAD = /^\s*(?:(?:[-–—•*]|\d{1,3}[.)])\s+)?(?:\[[ xXхХ]?\]\s*)?/u;

function wordCount(sentence: string): number {
  return sentence.split(/\s+/u).filter((word) => word !== '').length;
}

/**
 * One capture line per pasted line (CR LF and lone CR count as line breaks), without list marks
 * and check boxes; a line of several sentences of two words or more gives one line per sentence.
 */
export function splitPastedLines(text: string): string[] {
  return text
    .replace(/\r\n?/gu, '\n')
    .split('\n')
    .map((line) => line.replace(LINE_LEAD, '').trim())
    .filter((line) => line !== '')
    .flatMap((line) => {
      const sentences = splitCaptureLines(line);
      return sentences.length > 1 && sentences.every((sentence) => wordCount(sentence) >= 2)
        ? sentences
        : [line];
    });
}
