// The shell's public surface. Other folders import only this, as '@shell' (the UI kit as '@ui').
export {
  SIMPLE_NAV_KINDS,
  navTargetPath,
  navTargetOfRoute,
  useNavigation,
  homePath,
  isNarrowWindow,
  canGoBack,
} from './router/navigation';
export type { NavTarget, NavKind, SimpleNavKind, Navigation } from './router/navigation';
export { dayTitle } from './router/dayTitle';
export { useOverlays } from './overlays/useOverlays';
export type { AddContext, CapturePlace, CaptureWhen } from './addContext/addContext';
export { addContextFor } from './addContext/addContextFor';
export type { RouteContextSources } from './addContext/addContextFor';
export type { Overlays, BrainDumpSeed, ShareRootContext } from './overlays/useOverlays';
export { showToast, useToast } from './toast/toasts';
export { toastShownWriteFailures } from './toast/shownWriteFailures';
export type { ToastMessage, ToastAction } from './toast/toasts';
export { default as ToastHost } from './toast/ToastHost.vue';
export { default as SplashScreen } from './splash/SplashScreen.vue';
export { default as ConfirmHost } from './dialogs/ConfirmHost.vue';
export { default as ShareRootHost } from './dialogs/ShareRootHost.vue';
export { default as ReminderToasts } from './reminders/ReminderToasts.vue';
export { REMINDER_TOAST_OPTIONS } from './reminders/reminderToastOptions';
export { default as NotificationBell } from './notifications/NotificationBell.vue';
export type { ReminderToastOptions } from './reminders/reminderToastOptions';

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
export { selectionTick, impactTick } from './atoms/haptics';
export { useTouchReorder, swallowNextClick, LONG_PRESS_MS, PRESS_SLOP_PX } from './atoms/useTouchReorder';
export type { TouchReorder, TouchReorderOptions, ReorderEdge } from './atoms/useTouchReorder';
export {
  isSettingsSection,
  settingsSectionId,
  settingsSectionMeta,
  settingsNavGroups,
  settingsSearchable,
  useSettingsNav,
  SETTINGS_SECTION_IDS,
} from './settingsNav/settingsNav';
export { registerSettingsPage, settingsPageBody, hasSettingsPage } from './settingsNav/settingsPages';
export type {
  SettingsSectionId,
  SettingsSectionMeta,
  SettingsNavItem,
  SettingsNavGroup,
  SettingsNav,
} from './settingsNav/settingsNav';
export { useNavSections, createNavSections } from './nav/useNavSections';
export type { NavSections } from './nav/useNavSections';
export { useSidebarNav, countSections, buildNavGroups } from './nav/useSidebarNav';
export type { NavRow, SectionCounts, SidebarNav } from './nav/useSidebarNav';
export {
  navSectionIcons,
  navSectionTints,
  readSectionOrder,
  FEATURES_STORAGE_KEY,
  FEATURES_ORDER_STORAGE_KEY,
  MOVABLE_SECTIONS,
} from './nav/sections';
export type { SectionId, MovableSectionId, FeatureId } from './nav/sections';
export { starterTemplate } from './starter/starterTemplate';
export { default as PageHeader } from './atoms/PageHeader.vue';
export { default as EmptyState } from './atoms/EmptyState.vue';
export { keyMatches } from './keys/keyMatches';
export { isTypingTarget } from './keys/isTypingTarget';
export { redoLatest, undoLatest } from './keys/undoLatest';
export {
  COMMAND_FACES,
  commandEntry,
  commandFace,
  commandSubmenu,
  keysChip,
  keysHint,
} from './commands/commandFaces';
export type { CommandEntryOptions, CommandFace, CommandId, KeyLabel } from './commands/commandFaces';
export { default as UpdateNotice } from './update/UpdateNotice.vue';
export { default as UpdateDialog } from './update/UpdateDialog.vue';
export { UPDATE_SOURCES } from './update/updateSources';
export type { UpdateSources } from './update/updateSources';
export { default as MobileNavBar } from './phone/MobileNavBar.vue';
export { largeTitleProgress } from './phone/largeTitleProgress';
export type { LargeTitleProgress } from './phone/largeTitleProgress';
export { viewportDiagnostics } from './phone/viewportDiagnostics';
export type { ViewportDiagnostics } from './phone/viewportDiagnostics';
export { useAppViewport } from './phone/useAppViewport';
export { TOP_BAR_ACTIONS_ID } from './phone/navBarState';
export type { NavBarFadeMode } from './phone/navBarState';
export { legacyNotesByTitle } from './starter/starterTemplate';
