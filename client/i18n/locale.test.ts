import { afterEach, describe, expect, it, vi } from 'vitest';

class MemoryStorage {
  readonly values = new Map<string, string>();
  constructor(private readonly refuseWrites = false) {}
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.refuseWrites) throw new Error('QuotaExceededError');
    this.values.set(key, value);
  }
  removeItem(key: string): void {
    this.values.delete(key);
  }
}

/** A fresh copy of the locale module, started in a view with this storage and these languages. */
async function startClient(storage: MemoryStorage, languages: readonly string[]) {
  vi.resetModules();
  vi.stubGlobal('localStorage', storage);
  vi.stubGlobal('navigator', { languages, language: languages[0] ?? '' });
  return import('./locale');
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('the locale list', () => {
  it('offers Russian, then English', async () => {
    const { LOCALES, getLocaleInfo, isKnownLocale } = await startClient(new MemoryStorage(), []);
    expect(LOCALES.map((l) => [l.code, l.nativeName, l.englishName, l.dir, l.intl])).toEqual([
      ['ru', 'Русский', 'Russian', 'ltr', 'ru-RU'],
      ['en', 'English', 'English', 'ltr', 'en-US'],
    ]);
    expect(getLocaleInfo('en').intl).toBe('en-US');
    expect(getLocaleInfo('de').code).toBe('ru');
    expect(isKnownLocale('EN')).toBe(false);
  });
});

describe('the locale at start-up', () => {
  it.each([
    [['en-GB'], 'en'],
    [['EN-us', 'ru'], 'en'],
    [['en'], 'en'],
    [['de-DE', 'en-US'], 'ru'],
    [['ru-RU'], 'ru'],
    [[''], 'ru'],
    [[], 'ru'],
  ])('with nothing stored, languages %j start in %s and store it at once', async (languages, expected) => {
    const storage = new MemoryStorage();
    const locale = await startClient(storage, languages);
    expect(locale.currentLocale.value).toBe(expected);
    locale.installLocaleEffect();
    expect(storage.getItem(locale.LOCALE_STORAGE_KEY)).toBe(expected);
  });

  it.each([
    ['en', ['ru-RU'], 'en'],
    ['ru', ['en-US'], 'ru'],
    ['fr', ['en-GB'], 'en'],
    ['fr', ['de-DE'], 'ru'],
    ['"en"', ['ru'], 'ru'],
  ])('a stored %j with languages %j starts in %s', async (stored, languages, expected) => {
    const storage = new MemoryStorage();
    storage.setItem('corvane.locale.v1', stored);
    const { currentLocale } = await startClient(storage, languages);
    expect(currentLocale.value).toBe(expected);
  });

  it('starts without any storage at all', async () => {
    vi.resetModules();
    vi.stubGlobal('localStorage', undefined);
    vi.stubGlobal('navigator', { languages: ['en-US'], language: 'en-US' });
    const locale = await import('./locale');
    expect(locale.currentLocale.value).toBe('en');
    expect(() => locale.installLocaleEffect()).not.toThrow();
  });
});

describe('setLocale', () => {
  it('switches and stores the code', async () => {
    const storage = new MemoryStorage();
    const { setLocale, currentLocale, currentTranslator } = await startClient(storage, ['ru']);
    setLocale('en');
    expect(currentLocale.value).toBe('en');
    expect(storage.getItem('corvane.locale.v1')).toBe('en');
    expect(currentTranslator.value.t('app.name')).toBe('Corvane Quoma');
  });

  it.each(['de', '', 'EN', 'en-US'])('ignores the code %j', async (code) => {
    const storage = new MemoryStorage();
    const { setLocale, currentLocale } = await startClient(storage, ['en']);
    setLocale(code);
    expect(currentLocale.value).toBe('en');
    expect(storage.getItem('corvane.locale.v1')).toBeNull();
  });

  it('still switches when storage refuses the write', async () => {
    const { setLocale, currentLocale, installLocaleEffect } = await startClient(new MemoryStorage(true), [
      'ru',
    ]);
    installLocaleEffect();
    expect(() => setLocale('en')).not.toThrow();
    expect(currentLocale.value).toBe('en');
  });
});
