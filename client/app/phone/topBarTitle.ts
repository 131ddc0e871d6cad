/** The phone top bar's title for the place on screen. */
import type { TextKey } from '@i18n';
import { type NavTarget } from '@shell';

export interface TitleLookups {
  projectName(id: string): string | undefined;
  areaName(id: string): string | undefined;
  itemTitle(id: string): string | undefined;
}

export function topBarTitle(target: NavTarget, lookups: TitleLookups, t: (key: TextKey) => string): string {
  switch (target.kind) {
    case 'project':
      return lookups.projectName(target.id) ?? '';
    case 'area':
      return lookups.areaName(target.id) ?? '';
    case 'item':
      return lookups.itemTitle(target.id) ?? '';
    case 'settings':
      return t('settings.title');
    case 'workspace':
      return t('workspaceConsole.title');
    default:
      return t(`nav.${target.kind}` as TextKey);
  }
}
