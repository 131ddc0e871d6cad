/**
 * The locale list, the app-wide current locale and the page-wide effect of a switch: the document's
 * language, direction, titles and manifest follow the locale, and other views of the client that
 * share local storage follow a switch made here.
 */
import { computed, effectScope, shallowRef, watch, type ComputedRef, type ShallowRef } from 'vue';
import { TEXT_TABLES } from './tables';
import { createTranslator } from './translator';
import type { LocaleCode, LocaleInfo, Translator } from './types';

export const LOCALE_STORAGE_KEY = 'corvane.locale.v1';

/** The locales in the order the language choice offers them; the first stands for any other code. */
export const LOCALES: readonly LocaleInfo[] = Object.freeze([
  Object.freeze({ code: 'ru', nativeName: 'Русский', englishName: 'Russian', dir: 'ltr', intl: 'ru-RU' }),
  Object.freeze({ code: 'en', nativeName: 'English', englishName: 'English', dir: 'ltr', intl: 'en-US' }),
] satisfies LocaleInfo[]);

const DEFAULT_LOCALE = LOCALES[0] as LocaleInfo;

export function isKnownLocale(code: unknown): code is LocaleCode {
  return LOCALES.some((info) => info.code === code);
}

/** The record of a code; the Russian one for any code outside the list. */
export function getLocaleInfo(code: string): LocaleInfo {
  return LOCALES.find((info) => info.code === code) ?? DEFAULT_LOCALE;
}

/** "en" when the view's first preferred language starts with "en" in any case, else "ru". */
export function detectLocale(): LocaleCode {
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  const language = nav?.languages?.[0] ?? nav?.language ?? '';
  return language.toLowerCase().startsWith('en') ? 'en' : 'ru';
}

function storage(): Storage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

function readStoredLocale(): LocaleCode | undefined {
  try {
    const stored = storage()?.getItem(LOCALE_STORAGE_KEY);
    return isKnownLocale(stored) ? stored : undefined;
  } catch {
    return undefined;
  }
}

/** A failed write is ignored: the locale still switches for the running client. */
function storeLocale(code: LocaleCode): void {
  try {
    storage()?.setItem(LOCALE_STORAGE_KEY, code);
  } catch {
    // Storage full, disabled or refused: the next start reads what is left or detects again.
  }
}

const current: ShallowRef<LocaleCode> = shallowRef(readStoredLocale() ?? detectLocale());

/** The current locale, shared by every screen. */
export const currentLocale: Readonly<ShallowRef<LocaleCode>> = current;

/** The translator of the current locale, made anew on a switch and shared until the next one. */
export const currentTranslator: ComputedRef<Translator> = computed(() =>
  createTranslator(TEXT_TABLES, current.value),
);

/** Switches the current locale and stores the choice; a code outside the list is ignored. */
export function setLocale(code: string): void {
  if (!isKnownLocale(code)) return;
  current.value = code;
  storeLocale(code);
}

const MANIFEST_RU = '/manifest.webmanifest';
const MANIFEST_EN = '/manifest-en.webmanifest';

function applyLocaleToPage(code: LocaleCode): void {
  if (typeof document !== 'undefined') {
    const title = createTranslator(TEXT_TABLES, code).t('app.name');
    const root = document.documentElement;
    root.lang = code;
    root.dir = getLocaleInfo(code).dir;
    document.title = title;
    for (const name of ['application-name', 'apple-mobile-web-app-title']) {
      document.querySelector(`meta[name="${name}"]`)?.setAttribute('content', title);
    }
    document
      .querySelector('link[rel="manifest"]')
      ?.setAttribute('href', code === 'en' ? MANIFEST_EN : MANIFEST_RU);
  }
  storeLocale(code);
}

function onStorage(event: StorageEvent): void {
  if (event.key !== LOCALE_STORAGE_KEY) return;
  if (!event.newValue || !isKnownLocale(event.newValue)) return;
  current.value = event.newValue;
}

let effectInstalled = false;

/**
 * Once per client: follows switches made in other views through storage events, and writes the
 * locale to the page now and after every change. Creates no element the page lacks.
 */
export function installLocaleEffect(): void {
  if (effectInstalled) return;
  effectInstalled = true;
  if (typeof window !== 'undefined') window.addEventListener('storage', onStorage);
  // A scope of its own: the first caller is often a component, and its unmounting must not end
  // the effect for the rest of the client.
  effectScope(true).run(() => watch(current, applyLocaleToPage, { immediate: true, flush: 'sync' }));
}
