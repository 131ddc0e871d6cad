/**
 * How the settings screen moves through the history: a chosen page is a new entry on a narrow
 * window (Back returns to the list) and replaces the entry on a wide one; going back to the list
 * steps back when the entry before is the list, else replaces the route.
 */
import type { Router } from 'vue-router';
import { homePath, type SettingsSectionId } from '@shell';

export function selectSettingsPage(router: Router, id: SettingsSectionId, narrow: boolean): Promise<unknown> {
  const target = { name: 'settings-section', params: { section: id } } as const;
  return narrow ? router.push(target) : router.replace(target);
}

export function backToSettingsIndex(router: Router): void {
  const back = (router.options.history.state as { back?: unknown } | null)?.back;
  if (back === '/settings' || back === '/settings/') router.back();
  else void router.replace({ name: 'settings' });
}

export function backToApp(router: Router): Promise<unknown> {
  return router.replace(homePath());
}
