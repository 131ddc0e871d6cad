/** The text of a group's header in an item list. */
import type { TextFunction } from '@i18n';
import type { ListGroupBy } from '../listView/types';

export interface GroupLabelSources {
  t: TextFunction;
  headingMode: boolean;
  headingTitle(id: string): string | undefined;
  projectName(id: string): string | undefined;
  areaName(id: string): string | undefined;
  dayLabel(key: string): string;
}

export function groupLabel(groupBy: ListGroupBy, key: string, src: GroupLabelSources): string {
  const { t } = src;
  if (src.headingMode) return key ? src.headingTitle(key) || t('heading.untitled') : t('heading.none');
  if (key === '' && groupBy !== 'place') return t('listView.ungrouped');
  switch (groupBy) {
    case 'type':
      return t(`itemType.${key}`);
    case 'project':
      return src.projectName(key) ?? t('listView.ungrouped');
    case 'area':
      return src.areaName(key) ?? t('listView.ungrouped');
    case 'place':
      if (key.startsWith('p:')) return src.projectName(key.slice(2)) ?? '';
      if (key.startsWith('a:')) return src.areaName(key.slice(2)) ?? '';
      return '';
    case 'priority':
      return t(`priority.${key}`);
    case 'status':
      return t(`workflowState.${key}`);
    case 'day':
      return src.dayLabel(key);
    default:
      return key;
  }
}
