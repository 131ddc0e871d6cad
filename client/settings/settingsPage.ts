/**
 * Which settings page a route shows: the `section` parameter when it names a page, else the
 * address fragment when it names one ("profile" is the account page). With neither, a narrow
 * window shows the page list (the empty id) and a wider one the general page; a fragment that
 * names no page keeps the page shown before.
 */
import { settingsSectionId, type SettingsSectionId } from '@shell';

export interface SettingsRouteFacts {
  section: unknown;
  hash: string;
  narrow: boolean;
  /** The page shown before this resolution. */
  previous: SettingsSectionId | '';
}

export function resolveSettingsPage({
  section,
  hash,
  narrow,
  previous,
}: SettingsRouteFacts): SettingsSectionId | '' {
  const named = settingsSectionId(section);
  if (named) return named;
  const fragment = hash.replace(/^#/, '');
  if (fragment === '') return narrow ? '' : 'preferences';
  return settingsSectionId(fragment) ?? previous;
}
