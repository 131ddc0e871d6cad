// The shell's public surface: appearance, preferences, the interface level, pointer facts and the
// page atoms. Other folders import only this, as '@shell'.
export {
  useAppearance,
  createAppearance,
  APPEARANCE_STORAGE_KEY,
  APPEARANCE_DEFAULTS,
} from './appearance/useAppearance';
export type { AppearanceSettings, AppearanceState } from './appearance/useAppearance';
export {
  accentPalette,
  accentColorOf,
  neutralScale,
  paperScale,
  colorRoles,
  sectionTints,
  fontStacks,
  radii,
  motion,
  densityPadding,
  contentSizeTable,
  THEMES,
  ACCENTS,
  DENSITIES,
  CONTENT_SIZES,
} from './appearance/tokens';
export type {
  Theme,
  ResolvedTheme,
  Accent,
  Density,
  ContentSize,
  ColorRole,
  TintKey,
} from './appearance/tokens';
export { buildTokenSheet, TOKEN_SHEET_ID } from './appearance/tokenSheet';
export { usePreferences, createPreferences, PREFERENCES_STORAGE_KEY } from './prefs/usePreferences';
export type { Preferences, PreferencesState } from './prefs/usePreferences';
export {
  useCapability,
  createCapability,
  CAPABILITY_STORAGE_KEY,
  LEVELS,
  profileOf,
} from './prefs/useCapability';
export type { CapabilityState, InterfaceLevel, LevelProfile } from './prefs/useCapability';
export { loadDeviceRecord, saveDeviceRecord, pageStorage } from './settings/deviceSettings';
export type { StorageSource, LoadedRecord } from './settings/deviceSettings';
export {
  isCoarsePointer,
  isMacPlatform,
  hasPrimaryModifier,
  shortcutLabel,
  readPointerFacts,
} from './atoms/pointer';
export type { ShortcutModifier, PointerFacts } from './atoms/pointer';
export { default as PageHeader } from './atoms/PageHeader.vue';
export { default as EmptyState } from './atoms/EmptyState.vue';
export { createAppRouter } from './router/createAppRouter';
