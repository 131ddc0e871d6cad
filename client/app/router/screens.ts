/**
 * The screen of each route row: eager imports for Today and Inbox, lazy loaders for the rest.
 * Each screen adds its entry here when it lands; a row without one resolves and renders nothing.
 */
import type { ScreenTable } from './routes';

export const APP_SCREENS: ScreenTable = {
  TodayScreen: () => import('@lists').then((lists) => lists.loadTodayScreen()),
  InboxScreen: () => import('@lists').then((lists) => lists.loadInboxScreen()),
  ProjectScreen: () => import('@lists').then((lists) => lists.loadProjectScreen()),
  AreaScreen: () => import('@lists').then((lists) => lists.loadAreaScreen()),
  UpcomingScreen: () => import('@lists').then((lists) => lists.loadUpcomingScreen()),
  AnytimeScreen: () => import('@lists').then((lists) => lists.loadAnytimeScreen()),
  SomedayScreen: () => import('@lists').then((lists) => lists.loadSomedayScreen()),
  TagScreen: () => import('@lists').then((lists) => lists.loadTagScreen()),
  LogbookScreen: () => import('@lists').then((lists) => lists.loadLogbookScreen()),
  MobileHome: () => import('@lists').then((lists) => lists.loadMobileHome()),
  ItemPage: () => import('@editing').then((editing) => editing.loadItemPage()),
  TrashScreen: () => import('@lists').then((lists) => lists.loadTrashScreen()),
  SettingsScreen: () => import('@settings').then((settings) => settings.SettingsScreen),
  AssignmentsScreen: () => import('@lists').then((lists) => lists.loadAssignmentsScreen()),
  SharedScreen: () => import('@lists').then((lists) => lists.loadSharedScreen()),
  SharedItemPage: () => import('@editing').then((editing) => editing.loadSharedItemPage()),
  JoinScreen: () => import('@sync').then((sync) => sync.loadJoinScreen()),
};
