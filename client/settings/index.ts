// The public surface of the settings folder. Other folders import only this, as '@settings'.
export { resolveSettingsPage } from './settingsPage';
export type { SettingsRouteFacts } from './settingsPage';
export { default as SettingsScreen } from './screens/SettingsScreen.vue';
