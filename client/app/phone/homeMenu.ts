/** The entries of the phone home's menu: the section switches, all section settings, settings. */
import { PhGear, PhSlidersHorizontal } from '@phosphor-icons/vue';
import type { TextKey } from '@i18n';
import type { MenuNode } from '@ui';
import { navSectionIcons, type NavSections, type SectionId } from '@shell';

export interface HomeMenuActions {
  t(key: TextKey): string;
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
    {
      id: 'home-sections',
      label: t('homeMenu.sections'),
      icon: PhSlidersHorizontal,
      children: [
        ...switches,
        { id: 'sections-separator', separator: true },
        {
          id: 'all-section-settings',
          label: t('homeMenu.allSectionSettings'),
          icon: PhGear,
          run: actions.openSectionSettings,
        },
      ],
    },
    { id: 'home-menu-separator', separator: true },
    { id: 'settings', label: t('nav.settings'), icon: PhGear, run: actions.openSettings },
  ];
}
