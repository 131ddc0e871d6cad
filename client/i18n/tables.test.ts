import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import {
  ALL_TEXT_KEYS,
  INVENTORY_SECTIONS,
  PLACEHOLDER_NAMES,
  PLURAL_KEYS,
  PREFIXES,
  SECTION_NAMES,
  placeholdersOf,
} from './inventory';
import { NOT_TEXT_KEYS, scanKeyUsage, unknownKeyUses } from './keyUsage';
import { TEXT_TABLES } from './tables';
import { isPluralForms, lookupText } from './translator';
import type { TextGroup, TextNode, TextTable } from './types';

// Groups whose sections are all written in both tables. Each later text issue adds its groups here,
// and from then on a section of that group that goes missing fails this suite.
const COMPLETE_GROUPS: readonly TextGroup[] = ['frame', 'capture', 'account', 'settings'];

const LANGUAGES = ['ru', 'en'] as const;

/** The keys a written section holds, in its order, as "section.name" and "section.group.name". */
function keysOf(section: string, node: TextNode, path = section): string[] {
  if (typeof node === 'string' || isPluralForms(node)) return [path];
  return Object.entries(node).flatMap(([name, child]) => keysOf(section, child, `${path}.${name}`));
}

function textsOf(entry: TextNode): string[] {
  if (typeof entry === 'string') return [entry];
  return Object.values(entry).filter((value): value is string => typeof value === 'string');
}

function placeholderSet(entry: TextNode): string[] {
  const names = new Set<string>();
  for (const text of textsOf(entry))
    for (const m of text.matchAll(/\{([A-Za-z0-9_]+)\}/g)) names.add(m[1] as string);
  return [...names].sort();
}

function missingSectionsOf(group: TextGroup, table: TextTable): string[] {
  return INVENTORY_SECTIONS.filter((s) => s.group === group && !(s.name in table)).map((s) => s.name);
}

const writtenSections = [...new Set([...Object.keys(TEXT_TABLES.ru), ...Object.keys(TEXT_TABLES.en)])];
const writtenKeys = ALL_TEXT_KEYS.filter((key) => writtenSections.includes(key.split('.')[0] as string));

describe('the key inventory', () => {
  it('holds 70 sections and 1,069 distinct keys', () => {
    expect(INVENTORY_SECTIONS).toHaveLength(70);
    expect(new Set(ALL_TEXT_KEYS).size).toBe(1069);
  });

  it('names only placeholders of the list, on keys it holds', () => {
    for (const key of ALL_TEXT_KEYS)
      for (const name of placeholdersOf(key)) expect(PLACEHOLDER_NAMES as readonly string[]).toContain(name);
  });

  it.each(PREFIXES.map((p) => [p.prefix, p.completions] as const))(
    'holds every completion of the prefix %s',
    (prefix, completions) => {
      for (const completion of completions) expect(ALL_TEXT_KEYS).toContain(`${prefix}${completion}`);
    },
  );
});

describe('the text tables', () => {
  it('hold the same sections, in table order', () => {
    expect(Object.keys(TEXT_TABLES.en)).toEqual(Object.keys(TEXT_TABLES.ru));
    expect(Object.keys(TEXT_TABLES.ru)).toEqual(SECTION_NAMES.filter((name) => name in TEXT_TABLES.ru));
  });

  describe.each(LANGUAGES)('%s', (language) => {
    const table = TEXT_TABLES[language];

    it.each(writtenSections)('section %s holds exactly the inventory keys in order', (section) => {
      const expected = INVENTORY_SECTIONS.find((s) => s.name === section)?.keys.map((k) => `${section}.${k}`);
      expect(keysOf(section, table[section] as TextNode)).toEqual(expected);
    });

    it.each(writtenKeys)('%s has its texts and placeholders', (key) => {
      const entry = lookupText(table, key) as TextNode;
      for (const text of textsOf(entry)) expect(text.trim()).not.toBe('');
      expect(placeholderSet(entry)).toEqual([...placeholdersOf(key)].sort());
    });

    it.each(writtenKeys)('%s has the declared plural shape', (key) => {
      const entry = lookupText(table, key);
      const plural = (PLURAL_KEYS[language] as readonly string[]).includes(key);
      if (!plural) {
        expect(typeof entry).toBe('string');
      } else if (language === 'ru') {
        expect(Object.keys(entry as object).sort()).toEqual(['few', 'many', 'one', 'other']);
        expect((entry as Record<string, string>).other).toBe((entry as Record<string, string>).few);
      } else {
        expect(Object.keys(entry as object).sort()).toEqual(['one', 'other']);
      }
    });

    it.each(PREFIXES.map((p) => [p.prefix, p.completions] as const))(
      'holds every completion of %s once that section is written',
      (prefix, completions) => {
        if (!writtenSections.includes(prefix.split('.')[0] as string)) return;
        for (const completion of completions)
          expect(lookupText(table, `${prefix}${completion}`)).toBeDefined();
      },
    );

    it('holds every section of the groups declared complete', () => {
      for (const group of COMPLETE_GROUPS) expect(missingSectionsOf(group, table)).toEqual([]);
    });
  });

  it('spots a group with a section missing', () => {
    expect(missingSectionsOf('frame', { app: 'x' })).toContain('nav');
    expect(missingSectionsOf('capture', { app: 'x' })).toContain('datetime');
    expect(missingSectionsOf('frame', TEXT_TABLES.ru)).not.toContain('app');
  });
});

const CLIENT_ROOT = fileURLToPath(new URL('..', import.meta.url));

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : sourceFiles(path);
    if (!/\.(ts|vue)$/.test(entry.name) || /\.(test|bench)\.ts$/.test(entry.name)) return [];
    return [path];
  });
}

describe('the client source', () => {
  it('uses only keys and key prefixes the inventory declares', () => {
    const sections = new Set(SECTION_NAMES);
    const known = {
      keys: new Set<string>(ALL_TEXT_KEYS),
      prefixes: new Set<string>(PREFIXES.map((p) => p.prefix)),
      notTexts: NOT_TEXT_KEYS,
    };
    const problems = sourceFiles(CLIENT_ROOT).flatMap((path) => {
      const name = relative(CLIENT_ROOT, path);
      return unknownKeyUses(scanKeyUsage(readFileSync(path, 'utf8'), name, sections), name, known);
    });
    expect(problems.join('\n')).toBe('');
    // Reads and parses every source file of the client, so it takes longer as the client grows.
  }, 90_000);
});
