/** The entries of the phone home's menu: the section switches, all section settings, settings. */
import type { TextFunction, TextKey } from '@i18n';
import type { MenuNode } from '@ui';
import { commandEntry, commandSubmenu, navSectionIcons, type NavSections, type SectionId } from '@shell';

export interface HomeMenuActions {
  t: TextFunction;
  sections: Pick<NavSections, 'features' | 'orderedFeatures' | 'isEnabled' | 'toggle'>;
  openSectionSettings(): void;
  openSettings(): void;
}

const CLOSING_SWITCHES = ['logbook', 'trash', 'areas'] as const;

export function homeMenuNodes(actions: HomeMenuActions): MenuNode[] {
  const { t, sections } = actions;
  const switches = [...sections.orderedFeatures.value, ...CLOSING_SWITCHES].map((id): MenuNode => ({
    id: `feature-${id}`,
    label: t(`nav.${id}` as TextKey),
    icon: navSectionIcons[id as SectionId | 'areas'],
    checked: sections.isEnabled(id),
    run: () => sections.toggle(id),
  }));
  return [
    commandSubmenu(
      'section-switches',
      t,
      [
        ...switches,
        { id: 'sections-separator', separator: true },
        commandEntry('section-settings', t, { id: 'all-section-settings', run: actions.openSectionSettings }),
      ],
      'home-sections',
    ),
    { id: 'home-menu-separator', separator: true },
    commandEntry('open-settings', t, { id: 'settings', run: actions.openSettings }),
  ];
}
