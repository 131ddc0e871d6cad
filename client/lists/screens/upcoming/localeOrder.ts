/**
 * The runtime's default locale-aware text order, fast for the texts Upcoming compares most: order
 * keys (digits and Latin letters) and dates of one format. Where the runtime's collation agrees
 * with the plain rule below on a probe of such texts (checked once), those texts are compared by
 * the rule; every other pair goes to the collator.
 */
const collator = new Intl.Collator();

const ALNUM = /^[0-9A-Za-z]*$/;
const isAlnumChar = (code: number) =>
  (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
const isLower = (code: number) => code >= 97 && code <= 122;

/** Letters by their letter, case aside (digits first); at equal letters, lower case first. */
function plainCompare(a: string, b: string, foldedA = a.toLowerCase(), foldedB = b.toLowerCase()): number {
  if (foldedA !== foldedB) return foldedA < foldedB ? -1 : 1;
  for (let index = 0; index < a.length; index += 1) {
    const codeA = a.charCodeAt(index);
    const codeB = b.charCodeAt(index);
    if (codeA !== codeB) return isLower(codeA) ? -1 : 1;
  }
  return 0;
}

/** Same length, and every character that is not a digit or a letter is the same in both. */
function sameShape(a: string, b: string): boolean {
  if (a.length !== b.length) return false;
  for (let index = 0; index < a.length; index += 1) {
    const codeA = a.charCodeAt(index);
    const codeB = b.charCodeAt(index);
    if (codeA !== codeB && (!isAlnumChar(codeA) || !isAlnumChar(codeB))) return false;
  }
  return true;
}

function probe(): string[] {
  const characters = ['0', '1', '9', 'a', 'A', 'b', 'B', 'c', 'C', 'h', 'H', 'i', 'l', 'L', 'z', 'Z'];
  const texts = [...characters, 'aa', 'ch', 'ij', 'll', 'cz', 'Ch', 'dz', 'ae', 'oe', 'ss', 'th'];
  for (const first of characters) for (const second of characters) texts.push(first + second);
  return texts;
}

const signs = (texts: string[], compare: (a: string, b: string) => number) =>
  texts.flatMap((a) => texts.map((b) => Math.sign(compare(a, b))));

function ruleAgrees(): boolean {
  const texts = probe();
  const byRule = signs(texts, plainCompare);
  const byCollator = signs(texts, (a, b) => collator.compare(a, b));
  return byRule.every((sign, index) => sign === byCollator[index]);
}

const fast = ruleAgrees();

/** A text prepared once for many comparisons. */
export interface SortText {
  text: string;
  folded: string;
  alnum: boolean;
}

export function sortText(text: string): SortText {
  return { text, folded: text.toLowerCase(), alnum: ALNUM.test(text) };
}

/** The runtime's default locale order of two prepared texts. */
export function compareSortTexts(a: SortText, b: SortText): number {
  if (a.text === b.text) return 0;
  if (fast && ((a.alnum && b.alnum) || sameShape(a.text, b.text)))
    return plainCompare(a.text, b.text, a.folded, b.folded);
  return collator.compare(a.text, b.text);
}
