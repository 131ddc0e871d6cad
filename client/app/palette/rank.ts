/**
 * The palette's ranking: the actions by their label alone, then every other entry by its label's
 * subsequence score, or 100 when only its text or keywords hold all the words; 40 kept, and
 * excerpts made only for those. Folded labels and texts are made once per entry object, so a
 * keystroke folds only the query.
 */
import type { Component } from 'vue';
import {
  excerptFrom,
  excerptSource,
  matchesFoldedWords,
  normalizeSearchText,
  queryWords,
  subsequenceScore,
  type ExcerptSource,
} from './search';

export const RESULT_LIMIT = 40;
export const TEXT_ONLY_SCORE = 100;

export interface PaletteCommand {
  id: string;
  label: string;
  hint?: string;
  context?: string;
  icon: Component;
  /** Props of the icon beyond its size and weight. */
  iconProps?: Readonly<Record<string, unknown>>;
  tint?: string;
  searchText?: string;
  keywords?: string;
  excerpt?: string;
  run: () => void;
}

interface Folded {
  label: string;
  text: string | null;
  keywords: string | null;
  /** Made on the first excerpt of the entry. */
  excerpt?: ExcerptSource;
  /** The last row shown for the entry, reused while its excerpt stays the same. */
  shown?: PaletteCommand;
}

const folds = new WeakMap<PaletteCommand, Folded>();

function foldedOf(command: PaletteCommand): Folded {
  let folded = folds.get(command);
  if (!folded) {
    folded = {
      label: normalizeSearchText(command.label),
      text: command.searchText ? normalizeSearchText(command.searchText) : null,
      keywords: command.keywords ? normalizeSearchText(command.keywords) : null,
    };
    folds.set(command, folded);
  }
  return folded;
}

/**
 * The folded texts of one entry list side by side, so a keystroke scans plain arrays. Entries keep
 * their folds across lists, so the index of a rebuilt list folds only new or changed entries.
 */
interface SearchIndex {
  labels: string[];
  texts: (string | null)[];
  keywords: (string | null)[];
}

const indexes = new WeakMap<readonly PaletteCommand[], SearchIndex>();

function indexFor(entries: readonly PaletteCommand[]): SearchIndex {
  let index = indexes.get(entries);
  if (!index) {
    index = { labels: [], texts: [], keywords: [] };
    indexes.set(entries, index);
  }
  return index;
}

function fillIndex(
  index: SearchIndex,
  entries: readonly PaletteCommand[],
  shouldStop: () => boolean,
): boolean {
  for (let at = index.labels.length; at < entries.length; at += 1) {
    const folded = foldedOf(entries[at]!);
    index.labels.push(folded.label);
    index.texts.push(folded.text);
    index.keywords.push(folded.keywords);
    if ((at & 63) === 63 && at + 1 < entries.length && shouldStop()) return false;
  }
  return true;
}

const never = () => false;

function searchIndexOf(entries: readonly PaletteCommand[]): SearchIndex {
  const index = indexFor(entries);
  fillIndex(index, entries, never);
  return index;
}

/**
 * Folds the entries ahead of the first keystroke after a change of the sources. With `shouldStop`
 * it works in slices: it returns false when it stopped early, and the next call goes on from there.
 */
export function prepareCommands(
  entries: readonly PaletteCommand[],
  shouldStop: () => boolean = never,
): boolean {
  return fillIndex(indexFor(entries), entries, shouldStop);
}

interface Scored {
  command: PaletteCommand;
  score: number;
  index: number;
}

const byScore = (a: Scored, b: Scored) => a.score - b.score || a.index - b.index;

function scoreActions(folded: string, actions: readonly PaletteCommand[]): Scored[] {
  const kept: Scored[] = [];
  actions.forEach((command, index) => {
    const score = subsequenceScore(folded, command.label, foldedOf(command).label);
    if (score >= 0) kept.push({ command, score, index });
  });
  return kept.sort(byScore);
}

/**
 * The entries that matched the last query over the same entry list. A query that only extends
 * that one (its folded text starts with it) can match only among them: a subsequence of the longer
 * query holds the shorter, and every word of the shorter lies inside a word of the longer.
 */
let lastScan: { entries: readonly PaletteCommand[]; folded: string; matched: number[] } | null = null;

function candidatesFor(folded: string, entries: readonly PaletteCommand[]): readonly number[] | null {
  if (lastScan?.entries === entries && folded.startsWith(lastScan.folded)) return lastScan.matched;
  return null;
}

/**
 * The best `limit` entries, best first, equal scores in source order. Entries are visited in
 * source order, so a later entry enters only with a strictly lower score than the worst kept.
 */
function bestEntries(
  folded: string,
  words: readonly string[],
  entries: readonly PaletteCommand[],
  limit: number,
): PaletteCommand[] {
  const { labels, texts, keywords } = searchIndexOf(entries);
  const scores: number[] = [];
  const kept: number[] = [];
  const matched: number[] = [];
  const candidates = candidatesFor(folded, entries);
  const count = candidates ? candidates.length : entries.length;
  for (let at = 0; at < count; at += 1) {
    const index = candidates ? candidates[at]! : at;
    let score = subsequenceScore(folded, entries[index]!.label, labels[index]);
    if (score < 0) {
      const text = texts[index]!;
      const keywordText = keywords[index]!;
      if (
        !(text !== null && matchesFoldedWords(words, text)) &&
        !(keywordText !== null && matchesFoldedWords(words, keywordText))
      ) {
        continue;
      }
      score = TEXT_ONLY_SCORE;
    }
    matched.push(index);
    if (kept.length === limit && score >= scores[limit - 1]!) continue;
    let slot = kept.length === limit ? limit - 1 : kept.length;
    while (slot > 0 && scores[slot - 1]! > score) {
      scores[slot] = scores[slot - 1]!;
      kept[slot] = kept[slot - 1]!;
      slot -= 1;
    }
    scores[slot] = score;
    kept[slot] = index;
  }
  lastScan = { entries, folded, matched };
  return limit > 0 ? kept.map((index) => entries[index]!) : [];
}

/** The row of an entry with its excerpt for the words; the same object while the excerpt holds. */
function withExcerpt(command: PaletteCommand, words: readonly string[]): PaletteCommand {
  if (!command.searchText) return command;
  const fold = foldedOf(command);
  fold.excerpt ??= excerptSource(command.searchText);
  const excerpt = excerptFrom(fold.excerpt, words);
  if (fold.shown?.excerpt !== excerpt) fold.shown = { ...command, excerpt };
  return fold.shown;
}

/**
 * The rows for a query: the matching actions, then the matching entries, at most 40. `entries` is
 * read only for a query that is not blank.
 */
export function rankCommands(
  query: string,
  actions: readonly PaletteCommand[],
  entries: () => readonly PaletteCommand[],
): PaletteCommand[] {
  const folded = normalizeSearchText(query.trim());
  const words = queryWords(query);
  const rankedActions = scoreActions(folded, actions)
    .slice(0, RESULT_LIMIT)
    .map(({ command }) => command);
  const rankedEntries =
    folded.length === 0 ? [] : bestEntries(folded, words, entries(), RESULT_LIMIT - rankedActions.length);
  return [...rankedActions, ...rankedEntries].map((command) => withExcerpt(command, words));
}
