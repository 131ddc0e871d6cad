/**
 * The section rows of the sidebar and the phone home, grouped, with the Today and Inbox counts.
 * The counts take one pass over the items with the store's own time, so they equal the lengths of
 * the store's Today and Inbox lists without building or sorting them.
 */
import { computed, type ComputedRef, type Component } from 'vue';
import { belongsToToday, isInbox, momentOf, useAreasStore, useItemsStore, type Area, type Item } from '@core';
import {
  CLOSING_SECTIONS,
  FALLBACK_TINT,
  navSectionIcons,
  navSectionTints,
  type SectionId,
} from './sections';
import { useNavSections, type NavSections } from './useNavSections';

export interface NavRow {
  id: SectionId;
  icon: Component;
  tint: string;
  count: number;
}

export interface SectionCounts {
  today: number;
  inbox: number;
}

export interface SidebarNav {
  counts: ComputedRef<SectionCounts>;
  navGroups: ComputedRef<NavRow[][]>;
  navItems: ComputedRef<NavRow[]>;
  topAreas: ComputedRef<readonly Area[]>;
}

/** Today and Inbox membership over the live items, by the rules of the store's lists. */
export function countSections(items: readonly Item[], now: Date): SectionCounts {
  const moment = momentOf(now);
  let today = 0;
  let inbox = 0;
  for (const item of items) {
    if (item.someday === true) continue;
    if (belongsToToday(item, moment)) today += 1;
    if (!item.completedAt && isInbox(item)) inbox += 1;
  }
  return { today, inbox };
}

export function buildNavGroups(
  sections: Pick<NavSections, 'isEnabled' | 'orderedFeatures'>,
  counts: SectionCounts,
) {
  const row = (id: SectionId): NavRow => ({
    id,
    icon: navSectionIcons[id],
    tint: navSectionTints[id] ?? FALLBACK_TINT,
    count: id === 'today' || id === 'inbox' ? counts[id] : 0,
  });
  const groups: SectionId[][] = [
    ['inbox'],
    ['today', ...sections.orderedFeatures.value.filter((id) => sections.isEnabled(id))],
    CLOSING_SECTIONS.filter((id) => sections.isEnabled(id)),
  ];
  return groups.filter((ids) => ids.length > 0).map((ids) => ids.map(row));
}

export function useSidebarNav(): SidebarNav {
  const items = useItemsStore();
  const areas = useAreasStore();
  const sections = useNavSections();
  const counts = computed(() => countSections(items.items, items.now));
  const navGroups = computed(() => buildNavGroups(sections, counts.value));
  return {
    counts,
    navGroups,
    navItems: computed(() => navGroups.value.flat()),
    topAreas: computed(() => areas.children(null)),
  };
}
