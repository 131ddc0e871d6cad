/**
 * The translator: key lookup with the Russian fallback, plural objects with the two plural rules,
 * and placeholder filling. Pure: no Vue, no storage, no page.
 */
import type {
  LocaleCode,
  PluralForm,
  PluralForms,
  TextEntry,
  TextNode,
  TextParams,
  TextTables,
  Translator,
} from './types';

const FORM_NAMES: ReadonlySet<string> = new Set<PluralForm>(['zero', 'one', 'two', 'few', 'many', 'other']);

function isObjectNode(node: unknown): node is Readonly<Record<string, unknown>> {
  return typeof node === 'object' && node !== null && !Array.isArray(node);
}

/** A plural object holds a text under "other" and nothing but form names; any other map is a section. */
export function isPluralForms(node: unknown): node is PluralForms {
  if (!isObjectNode(node) || typeof node.other !== 'string') return false;
  return Object.keys(node).every((name) => FORM_NAMES.has(name));
}

/** The text or plural object at a dotted key; undefined for a missing key, a section or a path below a text. */
export function lookupText(table: TextNode, key: string): TextEntry | undefined {
  let node: TextNode = table;
  for (const segment of key.split('.')) {
    if (typeof node === 'string' || isPluralForms(node)) return undefined;
    if (!Object.hasOwn(node, segment)) return undefined;
    node = node[segment] as TextNode;
  }
  if (typeof node === 'string' || isPluralForms(node)) return node;
  return undefined;
}

/**
 * The plural form for a count. English: "one" for 1 and -1, else "other". Every other code follows
 * the Russian rule on the remainders of the absolute value, fractions included, so 1.5 is "many" and
 * 2.5 "few"; not-a-number reads as "many".
 */
export function pluralCategory(code: string, count: number): PluralForm {
  const n = Math.abs(count);
  if (code === 'en') return n === 1 ? 'one' : 'other';
  const r = n % 10;
  const h = n % 100;
  if (r === 1 && h !== 11) return 'one';
  if (r >= 2 && r <= 4 && (h < 12 || h > 14)) return 'few';
  return 'many';
}

/** A placeholder name: ASCII letters, digits and underscores, at least one. */
function isPlaceholderName(text: string, from: number, to: number): boolean {
  if (to <= from) return false;
  for (let i = from; i < to; i += 1) {
    const c = text.charCodeAt(i);
    const ok = (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
    if (!ok) return false;
  }
  return true;
}

/** A number in plain decimal digits with "." as the decimal point and no grouping, in every locale. */
function textForm(value: string | number): string {
  return typeof value === 'number' ? String(value) : value;
}

/**
 * A text cut at its placeholders: literal text at even places, placeholder names at odd places.
 * "{" that does not open a name (a blank, a non-ASCII letter, a brace before the closing one) stays
 * in the literal text.
 */
function cutAtPlaceholders(text: string): readonly string[] {
  const pieces: string[] = [];
  let literal = '';
  let copied = 0;
  let open = text.indexOf('{');
  while (open >= 0) {
    const close = text.indexOf('}', open + 1);
    if (close < 0) break;
    const next = text.indexOf('{', open + 1);
    if (next >= 0 && next < close) {
      open = next;
      continue;
    }
    if (isPlaceholderName(text, open + 1, close)) {
      pieces.push(literal + text.slice(copied, open), text.slice(open + 1, close));
      literal = '';
      copied = close + 1;
    }
    open = text.indexOf('{', close + 1);
  }
  pieces.push(literal + text.slice(copied));
  return pieces;
}

const CUT_CACHE_LIMIT = 4096;
const cutTexts = new Map<string, readonly string[]>();

function piecesOf(text: string): readonly string[] {
  let pieces = cutTexts.get(text);
  if (!pieces) {
    pieces = cutAtPlaceholders(text);
    if (cutTexts.size >= CUT_CACHE_LIMIT) cutTexts.clear();
    cutTexts.set(text, pieces);
  }
  return pieces;
}

/**
 * Fills each "{name}" that params hold, in one pass from left to right, so braces inside a value are
 * never expanded; names params lack stay as written. Nothing is escaped.
 */
export function interpolate(text: string, params?: TextParams): string {
  if (!params || text.indexOf('{') < 0) return text;
  const pieces = piecesOf(text);
  let result = pieces[0] as string;
  for (let i = 1; i < pieces.length; i += 2) {
    const name = pieces[i] as string;
    const value = Object.hasOwn(params, name) ? params[name] : undefined;
    result += (value === undefined ? `{${name}}` : textForm(value)) + (pieces[i + 1] as string);
  }
  return result;
}

/** Lookups a translator remembers; the tables never change, so an answer stays right. */
const LOOKUP_CACHE_LIMIT = 4096;

/**
 * The translator of one locale: its own table, with the Russian table as the fallback for every
 * other locale. A key neither holds comes back as the key itself, unfilled.
 */
export function createTranslator(tables: TextTables, code: string): Translator {
  const locale: LocaleCode = code === 'en' ? 'en' : 'ru';
  const table = locale === 'en' ? tables.en : tables.ru;
  const fallback = table === tables.ru ? undefined : tables.ru;
  const resolved = new Map<string, TextEntry | null>();
  const resolve = (key: string): TextEntry | null => {
    let entry = resolved.get(key);
    if (entry === undefined) {
      entry = lookupText(table, key) ?? (fallback ? lookupText(fallback, key) : undefined) ?? null;
      if (resolved.size >= LOOKUP_CACHE_LIMIT) resolved.clear();
      resolved.set(key, entry);
    }
    return entry;
  };
  const t = (key: string, params?: TextParams): string => {
    const entry = resolve(key);
    if (entry === null) return key;
    if (typeof entry === 'string') return interpolate(entry, params);
    const count = typeof params?.count === 'number' ? params.count : 0;
    const form = pluralCategory(locale, count);
    return interpolate(entry[form] ?? entry.other, params);
  };
  return { locale, t };
}
