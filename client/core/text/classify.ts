/**
 * The local type classifier: guesses the item type of a captured line from
 * its words in Russian and English, removes a leading type word such as
 * «Идея:» from the title, and splits pasted text into capture lines.
 */

import { keepLeadingCapital } from './titleCleaning';

export type DetectedItemType = 'task' | 'question' | 'idea' | 'note' | 'goal' | 'read' | 'decision';

export interface DetectedType {
  type: DetectedItemType;
  confidence: number;
}

export interface ClassifiedLine {
  title: string;
  type: DetectedItemType;
  confidence: number;
  /** Present, and true, only when the line asks for today. */
  scheduleToday?: true;
}

interface TypeRule extends DetectedType {
  /** Words that decide when the line begins with one followed by ":" or whitespace. */
  leadingWords?: readonly string[];
  /** Plain prefixes of the line, with no condition on what follows. */
  prefixes?: readonly string[];
  /** Texts that decide wherever they occur. */
  anywhere?: readonly string[];
  endsWithQuestionMark?: true;
}

const TYPE_RULES: readonly TypeRule[] = [
  { type: 'read', confidence: 0.95, anywhere: ['http://', 'https://'] },
  {
    type: 'question',
    confidence: 0.8,
    endsWithQuestionMark: true,
    prefixes: ['почему', 'как', 'зачем', 'стоит ли', 'что если'],
  },
  { type: 'idea', confidence: 0.8, leadingWords: ['идея', 'idea'], anywhere: ['идея'] },
  { type: 'note', confidence: 0.85, leadingWords: ['заметка', 'note', 'зам.'] },
  { type: 'goal', confidence: 0.85, leadingWords: ['цель', 'goal'] },
  {
    type: 'read',
    confidence: 0.75,
    leadingWords: ['прочитать', 'читать', 'read'],
    anywhere: ['статья', 'книга'],
  },
  { type: 'decision', confidence: 0.8, leadingWords: ['решить', 'решение', 'decide', 'decision'] },
];

const TYPE_WORDS = [
  'идея',
  'idea',
  'заметка',
  'note',
  'зам.',
  'цель',
  'goal',
  'прочитать',
  'читать',
  'read',
  'решить',
  'решение',
  'decide',
  'decision',
];

/**
 * A type word at the very start of the line, then a colon or a dash (spaces
 * before the dash allowed, as in «прочитать — Война и мир»), then the
 * whitespace after it.
 */
const TYPE_PREFIX = new RegExp(
  `^(?:${TYPE_WORDS.map((word) => word.replace('.', '\\.')).join('|')})[^\\S\\r\\n]*[:\\-—]\\s*`,
  'iu',
);

const TODAY_WORDS = ['сегодня', 'today', 'сейчас', 'срочно'];

function beginsWithWord(text: string, word: string): boolean {
  const next = text.charAt(word.length);
  return text.startsWith(word) && (next === ':' || /\s/u.test(next));
}

function ruleHolds(rule: TypeRule, text: string): boolean {
  return (
    (rule.endsWithQuestionMark === true && text.endsWith('?')) ||
    (rule.prefixes ?? []).some((prefix) => text.startsWith(prefix)) ||
    (rule.leadingWords ?? []).some((word) => beginsWithWord(text, word)) ||
    (rule.anywhere ?? []).some((part) => text.includes(part))
  );
}

/** The item type the words of the line suggest, with a confidence between 0 and 1. */
export function detectItemType(text: string): DetectedType {
  const lower = text.trim().toLowerCase();
  if (lower === '') return { type: 'task', confidence: 0.5 };
  const rule = TYPE_RULES.find((candidate) => ruleHolds(candidate, lower));
  return rule ? { type: rule.type, confidence: rule.confidence } : { type: 'task', confidence: 0.6 };
}

/** The type alone of `detectItemType`. */
export function captureTypeOf(text: string): DetectedItemType {
  return detectItemType(text).type;
}

/**
 * The line without a leading type word followed by ":", "-" or "—" (a type
 * word followed only by a space stays), trimmed, its first character in upper
 * case when the line began with a capital.
 */
export function stripTypePrefix(line: string): string {
  return keepLeadingCapital(line, line.replace(TYPE_PREFIX, '').trim());
}

/** Title, guessed type and whether the line asks for today. */
export function classifyLine(text: string): ClassifiedLine {
  const { type, confidence } = detectItemType(text);
  const lower = text.toLowerCase();
  const line: ClassifiedLine = { title: stripTypePrefix(text) || text, type, confidence };
  if (TODAY_WORDS.some((word) => lower.includes(word))) line.scheduleToday = true;
  return line;
}

/**
 * Lines of a pasted text: split at line breaks, then after a sentence's
 * ".", "!" or "?" followed by whitespace and a capital letter (Latin A-Z or
 * Cyrillic А-Я), trimmed, empty pieces dropped.
 */
export function splitCaptureLines(text: string): string[] {
  return text
    .split(/\r\n|\r|\n/)
    .flatMap((line) => line.split(/(?<=[.!?])\s+(?=[A-ZА-Я])/))
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}
