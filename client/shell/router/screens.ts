/**
 * The screen of each route row: eager imports for Today and Inbox, lazy loaders for the rest.
 * Each screen adds its entry here when it lands; a row without one resolves and renders nothing.
 */
import { loadItemPage } from '@editing';
import type { ScreenTable } from './routes';

export const APP_SCREENS: ScreenTable = {
  // Called on first entry, long after the import cycle through '@editing' has settled.
  ItemPage: () => loadItemPage(),
  SettingsScreen: () => import('@settings').then((settings) => settings.SettingsScreen),
};
