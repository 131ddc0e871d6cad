// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { createMemoryStorage } from '@core/testing';
import { APPEARANCE_STORAGE_KEY, loadAppearance, resolveTheme } from './useAppearance';
import { backgroundOf } from './tokens';

// happy-dom gives the module an http URL, so the file is found from the module's own path.
const source = readFileSync(
  join(dirname(__filename), '..', '..', 'assets', 'public', 'theme-boot.js'),
  'utf8',
);

function markup(): Document {
  document.documentElement.setAttribute('data-theme', 'light');
  document.documentElement.removeAttribute('style');
  document.head.innerHTML = '<meta name="theme-color" content="#ffffff">';
  return document;
}

/** Runs the script's own text with the given storage and system preference. */
function runThemeBoot(storage: Pick<Storage, 'getItem'>, systemDark: boolean | null): void {
  const matchMedia =
    systemDark === null
      ? undefined
      : (query: string) => ({ matches: query === '(prefers-color-scheme: dark)' && systemDark });
  const run = new Function('localStorage', 'window', 'matchMedia', 'document', source);
  run(storage, { matchMedia }, matchMedia, document);
}

const stored: [string, string | null][] = [
  ['light', '{"theme":"light"}'],
  ['paper', '{"theme":"paper","accent":"teal"}'],
  ['dark', '{"theme":"dark"}'],
  ['system', '{"theme":"system"}'],
  ['an unknown theme', '{"theme":"x"}'],
  ['nothing', null],
  ['text that is not JSON', '{"theme":'],
];

describe('theme-boot', () => {
  it.each(stored.flatMap(([name, value]) => [true, false].map((dark) => [name, value, dark] as const)))(
    'with %s stored and a dark system %s paints what the appearance state would',
    (_name, value, systemDark) => {
      const storage = createMemoryStorage();
      if (value !== null) storage.setItem(APPEARANCE_STORAGE_KEY, value);
      const doc = markup();
      runThemeBoot(storage, systemDark);

      const theme = resolveTheme(loadAppearance(() => storage).theme, systemDark);
      const root = doc.documentElement;
      expect(root.getAttribute('data-theme')).toBe(theme);
      expect(root.style.backgroundColor).toMatch(new RegExp(`^(${backgroundOf(theme)}|rgb\\(.*\\))$`));
      expect(root.style.colorScheme).toBe(theme === 'dark' ? 'dark' : 'light');
      expect(doc.querySelector('meta[name="theme-color"]')!.getAttribute('content')).toBe(
        backgroundOf(theme),
      );
    },
  );

  it('treats missing media queries as a light system', () => {
    const doc = markup();
    runThemeBoot(createMemoryStorage(), null);
    expect(doc.documentElement.getAttribute('data-theme')).toBe('light');
  });

  it('leaves the light markup when storage throws', () => {
    const doc = markup();
    runThemeBoot(createMemoryStorage({ refuseReads: true }), true);
    expect(doc.documentElement.getAttribute('data-theme')).toBe('light');
    expect(doc.documentElement.getAttribute('style')).toBeNull();
    expect(doc.querySelector('meta[name="theme-color"]')!.getAttribute('content')).toBe('#ffffff');
  });

  it('stays a tiny classic script: under 1 KB, no modules, no imports', () => {
    expect(Buffer.byteLength(source, 'utf8')).toBeLessThan(1024);
    expect(source).not.toMatch(/\bimport\b|\bexport\b|\brequire\(/);
  });
});
