// The settings feature's public surface. Other folders import only this, as '@settings'.
// Loading it registers the settings pages that this folder fills.
import { registerOwnSettingsPages } from './pages';

registerOwnSettingsPages();

export {
  SettingsSection,
  SettingsRow,
  SettingsSegmented,
  SettingsToggle,
  SettingsActionRow,
} from './controls';
export type { SegmentedOption, SettingsRowEnd } from './controls';
export { legalLinks, siteLanguage } from './legalLinks';
export type { LegalLinks } from './legalLinks';
export { resolveSettingsPage } from './settingsPage';
export type { SettingsRouteFacts } from './settingsPage';
export { default as SettingsScreen } from './screens/SettingsScreen.vue';
export { default as NotificationSettings } from './notifications/NotificationSettings.vue';
export { NOTIFICATION_SETTINGS_OPTIONS } from './notifications/notificationSettingsOptions';
export type { NotificationSettingsOptions } from './notifications/notificationSettingsOptions';
