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

/** Folds every entry now, so the first keystroke after a change of the sources only scans. */
export function prepareCommands(entries: readonly PaletteCommand[]): void {
  for (const command of entries) foldedOf(command);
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

function candidatesFor(folded: string, entries: readonly PaletteCommand[]): Iterable<number> | null {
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
  const scores: number[] = [];
  const kept: PaletteCommand[] = [];
  const matched: number[] = [];
  const candidates = candidatesFor(folded, entries);
  const visit = (index: number) => {
    const command = entries[index]!;
    const fold = foldedOf(command);
    let score = subsequenceScore(folded, command.label, fold.label);
    if (score < 0) {
      const byText = fold.text !== null && matchesFoldedWords(words, fold.text);
      if (!byText && !(fold.keywords !== null && matchesFoldedWords(words, fold.keywords))) return;
      score = TEXT_ONLY_SCORE;
    }
    matched.push(index);
    if (kept.length === limit && score >= scores[limit - 1]!) return;
    let at = kept.length === limit ? limit - 1 : kept.length;
    while (at > 0 && scores[at - 1]! > score) {
      scores[at] = scores[at - 1]!;
      kept[at] = kept[at - 1]!;
      at -= 1;
    }
    scores[at] = score;
    kept[at] = command;
  };
  if (candidates) for (const index of candidates) visit(index);
  else for (let index = 0; index < entries.length; index += 1) visit(index);
  lastScan = { entries, folded, matched };
  return limit > 0 ? kept : [];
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
  return [...rankedActions, ...rankedEntries].map((command) => {
    if (!command.searchText) return command;
    const fold = foldedOf(command);
    fold.excerpt ??= excerptSource(command.searchText);
    return { ...command, excerpt: excerptFrom(fold.excerpt, words) };
  });
}
