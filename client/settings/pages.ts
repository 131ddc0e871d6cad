/**
 * The settings pages this folder fills. Each is registered with the shell's page table when the
 * folder loads, which is what lets the page list offer it.
 */
import { defineAsyncComponent, type Component } from 'vue';
import { registerSettingsPage, type SettingsSectionId } from '@shell';
import { apiBase } from '@sync';
import { WORKSPACE_PAGES } from './workspace/workspacePages';

const lazy = (load: () => Promise<{ default: Component }>) => defineAsyncComponent(load);

const PAGES: ReadonlyArray<[SettingsSectionId, Component]> = [
  ['preferences', lazy(() => import('./general/components/PreferencesSettings.vue'))],
  ['appearance', lazy(() => import('./appearance/components/AppearanceSettings.vue'))],
  ['notifications', lazy(() => import('./notifications/NotificationSettings.vue'))],
  ['sections', lazy(() => import('./sections/components/SectionsSettings.vue'))],
  ['data', lazy(() => import('./data/DataSettings.vue'))],
  ['debug', lazy(() => import('./debug/components/DebugSettings.vue'))],
  ['about', lazy(() => import('./about/components/AboutPage.vue'))],
];

/** The account and integrations pages have content only in a build with an account service. */
const ACCOUNT_PAGE = lazy(() => import('./account/components/AccountPage.vue'));
const INTEGRATIONS_PAGE = lazy(() => import('./integrations/components/ApiKeysSettings.vue'));

export function registerOwnSettingsPages(hasAccountService: boolean = apiBase !== ''): void {
  for (const [id, body] of PAGES) registerSettingsPage(id, body);
  if (!hasAccountService) return;
  registerSettingsPage('account', ACCOUNT_PAGE);
  for (const [id, body] of WORKSPACE_PAGES) registerSettingsPage(id, body);
  registerSettingsPage('integrations', INTEGRATIONS_PAGE);
}
