/**
 * The look of the client: one record on the device (theme, accent, density, content size), kept
 * as app-wide reactive state and applied to the document's root element. The first call installs
 * the token sheet and starts applying; later calls only return the state.
 */

import { computed, effectScope, ref, watchEffect, type ComputedRef, type Ref } from 'vue';
import { usePlatform } from '@core';
import { isCoarsePointer } from '../atoms/pointer';
import {
  loadDeviceRecord,
  pageStorage,
  saveDeviceRecord,
  type StorageSource,
} from '../settings/deviceSettings';
import { buildTokenSheet, TOKEN_SHEET_ID } from './tokenSheet';
import {
  accentPalette,
  ACCENTS,
  backgroundOf,
  CONTENT_SIZES,
  DENSITIES,
  densityPadding,
  THEMES,
  type Accent,
  type ContentSize,
  type Density,
  type ResolvedTheme,
  type Theme,
} from './tokens';

export const APPEARANCE_STORAGE_KEY = 'corvane.appearance.v1';
export const DARK_QUERY = '(prefers-color-scheme: dark)';

export interface AppearanceSettings {
  theme: Theme;
  accent: Accent;
  density: Density;
  contentSize: ContentSize;
}

export const APPEARANCE_DEFAULTS: Readonly<AppearanceSettings> = {
  theme: 'system',
  accent: 'zinc',
  density: 'comfortable',
  contentSize: 'standard',
};

function oneOf<T extends string>(values: readonly T[], value: unknown, fallback: T): T {
  return values.includes(value as T) ? (value as T) : fallback;
}

function readContentSize(value: unknown): ContentSize {
  return value === 'medium' ? 'standard' : oneOf(CONTENT_SIZES, value, 'standard');
}

/** The stored record in its current shape; unknown fields are kept beside it, in memory only. */
export function loadAppearance(
  storage: StorageSource = pageStorage,
): AppearanceSettings & Record<string, unknown> {
  const { taskFont, ...stored } = loadDeviceRecord(APPEARANCE_STORAGE_KEY, {}, storage) as Record<
    string,
    unknown
  >;
  const contentSize = 'contentSize' in stored ? stored.contentSize : taskFont;
  return {
    ...stored,
    theme: oneOf(THEMES, stored.theme, APPEARANCE_DEFAULTS.theme),
    accent: oneOf(ACCENTS, stored.accent, APPEARANCE_DEFAULTS.accent),
    density: oneOf(DENSITIES, stored.density, APPEARANCE_DEFAULTS.density),
    contentSize: readContentSize(contentSize),
  };
}

export function resolveTheme(theme: Theme, systemDark: boolean): ResolvedTheme {
  if (theme === 'system') return systemDark ? 'dark' : 'light';
  return theme;
}

export interface AppearanceState {
  theme: Ref<Theme>;
  accent: Ref<Accent>;
  density: Ref<Density>;
  contentSize: Ref<ContentSize>;
  resolvedTheme: ComputedRef<ResolvedTheme>;
  isDark: ComputedRef<boolean>;
  accentColor: ComputedRef<string>;
  setTheme(theme: Theme): void;
  setAccent(accent: Accent): void;
  setDensity(density: Density): void;
  setContentSize(size: ContentSize): void;
  accents: typeof accentPalette;
}

interface MediaQuery {
  matches: boolean;
  addEventListener?(type: 'change', listener: (event: { matches: boolean }) => void): void;
}

export interface AppearanceEnv {
  storage?: StorageSource;
  matchMedia?: ((query: string) => MediaQuery) | undefined;
  document?: Document | undefined;
  coarsePointer?: boolean;
  syncSystemBars?: (options: { dark: boolean }) => Promise<void>;
  /** Colours the native window behind the page; the platform's by default. */
  setWindowBackground?: (colour: string) => Promise<void>;
}

function pageMatchMedia(): AppearanceEnv['matchMedia'] {
  return typeof globalThis.matchMedia === 'function' ? (query) => globalThis.matchMedia(query) : undefined;
}

export function createAppearance(env: AppearanceEnv = {}): () => AppearanceState {
  const storage = env.storage ?? pageStorage;
  const doc = 'document' in env ? env.document : globalThis.document;
  const coarse = env.coarsePointer ?? isCoarsePointer;
  const syncSystemBars =
    env.syncSystemBars ?? ((options) => usePlatform().appearance.syncSystemBars(options));
  const setWindowBackground =
    env.setWindowBackground ??
    ((colour: string) => usePlatform().appearance.setWindowBackground?.(colour) ?? Promise.resolve());
  let windowBackground: string | null = null;

  const record = loadAppearance(storage);
  const theme = ref<Theme>(record.theme);
  const accent = ref<Accent>(record.accent);
  const density = ref<Density>(record.density);
  const contentSize = ref<ContentSize>(record.contentSize);

  const systemDark = ref(false);
  try {
    const query = ('matchMedia' in env ? env.matchMedia : pageMatchMedia())?.(DARK_QUERY);
    systemDark.value = query?.matches ?? false;
    query?.addEventListener?.('change', (event) => {
      systemDark.value = event.matches;
    });
  } catch {
    systemDark.value = false;
  }

  const resolvedTheme = computed(() => resolveTheme(theme.value, systemDark.value));
  const state: AppearanceState = {
    theme,
    accent,
    density,
    contentSize,
    resolvedTheme,
    isDark: computed(() => resolvedTheme.value === 'dark'),
    accentColor: computed(() => accentPalette[accent.value]),
    setTheme: (value) => void (theme.value = oneOf(THEMES, value, theme.value)),
    setAccent: (value) => void (accent.value = oneOf(ACCENTS, value, accent.value)),
    setDensity: (value) => void (density.value = oneOf(DENSITIES, value, density.value)),
    setContentSize: (value) => void (contentSize.value = oneOf(CONTENT_SIZES, value, contentSize.value)),
    accents: accentPalette,
  };

  function apply(): void {
    const resolved = resolvedTheme.value;
    const background = backgroundOf(resolved);
    const dark = resolved === 'dark';
    const root = doc?.documentElement;
    root?.setAttribute('data-theme', resolved);
    root?.style.setProperty('background-color', background);
    root?.style.setProperty('color-scheme', dark ? 'dark' : 'light');
    doc?.querySelector('meta[name="theme-color"]')?.setAttribute('content', background);
    try {
      syncSystemBars({ dark }).catch(() => undefined);
    } catch {
      // The bars keep their colour.
    }
    if (background !== windowBackground) {
      windowBackground = background;
      try {
        setWindowBackground(background).catch(() => undefined);
      } catch {
        // The window keeps its colour.
      }
    }
    root?.style.setProperty('--accent', accentPalette[accent.value]);
    const padding = densityPadding[density.value];
    root?.style.setProperty('--density-pad', `${coarse ? padding.coarse : padding.fine}px`);
    root?.setAttribute('data-content-size', contentSize.value);
    saveDeviceRecord(
      APPEARANCE_STORAGE_KEY,
      { theme: theme.value, accent: accent.value, density: density.value, contentSize: contentSize.value },
      storage,
    );
  }

  let installed = false;
  return function useAppearance(): AppearanceState {
    if (!installed) {
      installed = true;
      if (doc && !doc.getElementById(TOKEN_SHEET_ID)) {
        const sheet = doc.createElement('style');
        sheet.id = TOKEN_SHEET_ID;
        sheet.textContent = buildTokenSheet();
        doc.head.appendChild(sheet);
      }
      // A detached scope: the effect outlives the component whose set-up made the first call.
      effectScope(true).run(() => watchEffect(apply, { flush: 'sync' }));
    }
    return state;
  };
}

export const useAppearance: () => AppearanceState = createAppearance();
