// The settings pages' shared controls.
export { default as SettingsSection } from './SettingsSection.vue';
export { default as SettingsRow } from './SettingsRow.vue';
export { default as SettingsSegmented } from './SettingsSegmented.vue';
export { default as SettingsToggle } from './SettingsToggle.vue';
export { default as SettingsActionRow } from './SettingsActionRow.vue';
export type { SegmentedOption, SettingsRowEnd } from './types';
