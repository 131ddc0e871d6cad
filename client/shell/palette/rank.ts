/**
 * The palette's ranking: the actions by their label alone, then every other entry by its label's
 * subsequence score, or 100 when only its text or keywords hold all the words; 40 kept, and
 * excerpts made only for those. Folded labels and texts are made once per entry object, so a
 * keystroke folds only the query.
 */
import type { Component } from 'vue';
import {
  matchesFoldedWords,
  normalizeSearchText,
  queryWords,
  searchExcerpt,
  subsequenceScore,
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

function scoreEntries(
  folded: string,
  words: readonly string[],
  entries: readonly PaletteCommand[],
): Scored[] {
  const kept: Scored[] = [];
  for (let index = 0; index < entries.length; index += 1) {
    const command = entries[index]!;
    const fold = foldedOf(command);
    let score = subsequenceScore(folded, command.label, fold.label);
    if (score < 0) {
      const byText = fold.text !== null && matchesFoldedWords(words, fold.text);
      const byKeywords = !byText && fold.keywords !== null && matchesFoldedWords(words, fold.keywords);
      if (!byText && !byKeywords) continue;
      score = TEXT_ONLY_SCORE;
    }
    kept.push({ command, score, index });
  }
  return kept.sort(byScore);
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
  const rankedActions = scoreActions(folded, actions);
  const rankedEntries = folded.length === 0 ? [] : scoreEntries(folded, queryWords(query), entries());
  return [...rankedActions, ...rankedEntries]
    .slice(0, RESULT_LIMIT)
    .map(({ command }) =>
      command.searchText ? { ...command, excerpt: searchExcerpt(query, command.searchText) } : command,
    );
}
