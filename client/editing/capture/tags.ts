/**
 * Tags of items and of capture lines: "#" words read out of typed text, their one stored form,
 * and the case-insensitive list operations every tag list goes through.
 */

/** The longest tag, in UTF-16 units. */
const MAX_TAG_LENGTH = 40;

/** One character of a tag: a letter (with its combining marks), a digit of any script, "_" or "-". */
const TAG_CHAR = String.raw`[\p{L}\p{M}\p{Nd}_-]`;
const VALID_TAG = new RegExp(`^${TAG_CHAR}+$`, 'u');
/** A "#" at the start of the text or right after whitespace, and the run of tag characters after it. */
const TAG_WORD = new RegExp(`(?<!\\S)#${TAG_CHAR}+`, 'gu');

/** Where a tag word stands in a text: from its "#" to its end. */
export interface TagWordSpan {
  start: number;
  end: number;
}

/** The tag words of a text, in reading order. */
export function tagWordSpans(text: string): TagWordSpan[] {
  return Array.from(text.matchAll(TAG_WORD), (match) => ({
    start: match.index,
    end: match.index + match[0].length,
  }));
}

/** At most `max` UTF-16 units, never ending on the first half of a surrogate pair. */
function cutUnits(text: string, max: number): string {
  const cut = text.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/**
 * The stored form of a tag: trimmed, leading "#" and "@" gone, whitespace runs turned into "-",
 * cut to 40 units; null when nothing is left or it holds anything but tag characters.
 */
export function normalizeTag(raw: string): string | null {
  const tag = raw
    .trim()
    .replace(/^[#@]+/u, '')
    .replace(/\s+/gu, '-');
  if (tag === '' || !VALID_TAG.test(tag)) return null;
  return cutUnits(tag, MAX_TAG_LENGTH);
}

/** The form under which two tags count as the same: Unicode lower case. */
function tagKey(tag: string): string {
  return tag.toLowerCase();
}

/** Whether two tags are the same, letter case ignored. */
export function sameTag(a: string, b: string): boolean {
  return tagKey(a) === tagKey(b);
}

/** A copy of the list with the tag appended, unless the same tag is already there. */
export function addTag(tags: readonly string[] | null | undefined, tag: string): string[] {
  const list = [...(tags ?? [])];
  return list.some((held) => sameTag(held, tag)) ? list : [...list, tag];
}

/** A copy of the list without any tag the same as `tag`. */
export function removeTag(tags: readonly string[] | null | undefined, tag: string): string[] {
  return (tags ?? []).filter((held) => !sameTag(held, tag));
}

/** Whether the item carries the tag, letter case ignored. */
export function hasTag(item: { readonly tags?: readonly string[] | null }, tag: string): boolean {
  return (item.tags ?? []).some((held) => sameTag(held, tag));
}

/**
 * The text without its tag words (whitespace runs made single spaces, trimmed) and the tags, in
 * the order first met. A text of tags only keeps them as its title and gives no tags.
 */
export function extractHashTags(text: string): { title: string; tags: string[] } {
  const tags: string[] = [];
  const seen = new Set<string>();
  const rest = text.replace(TAG_WORD, (word) => {
    const tag = normalizeTag(word);
    if (tag !== null && !seen.has(tagKey(tag))) {
      seen.add(tagKey(tag));
      tags.push(tag);
    }
    return '';
  });
  const title = rest.replace(/\s+/gu, ' ').trim();
  return title === '' ? { title: text.trim(), tags: [] } : { title, tags };
}

interface TagCount {
  form: string;
  count: number;
}

const tagCollator = new Intl.Collator();

/**
 * The tags of the live items, most used first (counted case-insensitively, each in the form met
 * first), ties in the collation order of that form.
 */
export function tagsByUse(
  items: Iterable<{ readonly tags?: readonly string[] | null; readonly deletedAt?: string | null }>,
): string[] {
  const counts = new Map<string, TagCount>();
  for (const item of items) {
    if (item.deletedAt) continue;
    for (const tag of item.tags ?? []) {
      const key = tagKey(tag);
      const entry = counts.get(key);
      if (entry) entry.count += 1;
      else counts.set(key, { form: tag, count: 1 });
    }
  }
  return [...counts.values()]
    .sort((a, b) => b.count - a.count || tagCollator.compare(a.form, b.form))
    .map((entry) => entry.form);
}
