/** The menu of one brain-dump line: its type, when, priority and place, and removing it. */
import {
  PhBoxArrowDown,
  PhCalendarBlank,
  PhFlag,
  PhFolder,
  PhMoon,
  PhSquare,
  PhTray,
} from '@phosphor-icons/vue';
import { nextWeekKey, todayKey, tomorrowKey, weekendKey, type ItemPriority, type ItemType } from '@core';
import type { TextFunction } from '@i18n';
import type { MenuNode } from '@ui';
import type { DumpLine, DumpLineReading } from '../capture/captureTypes';
import { INBOX_PLACE } from '../capture/captureTypes';
import { iconForType } from '../icons/itemTypeIcons';
import { PRIORITIES, PRIORITY_COLORS } from '../pickers/priorities';
import type { CapturePlace, CaptureWhen } from '@shell';

export interface DumpMenuArea {
  id: string;
  name: string;
  color: string;
}

export interface DumpMenuProject {
  id: string;
  name: string;
  areaId: string | null;
}

export interface DumpLineMenuSources {
  t: TextFunction;
  /** The types offered at the interface level. */
  types: readonly ItemType[];
  /** The areas, or null when the interface level hides them. */
  areas: readonly DumpMenuArea[] | null;
  projects: readonly DumpMenuProject[];
  defaultPlace: CapturePlace;
  defaultWhen: CaptureWhen | null;
  placeName: (place: CapturePlace) => string;
  whenLabel: (when: CaptureWhen | null) => string;
  now: Date;
}

export interface DumpLineMenuActions {
  setType(type: string): void;
  setWhen(when: CaptureWhen | null): void;
  setPriority(priority: ItemPriority | null): void;
  setPlace(place: CapturePlace | null): void;
  pickDate(): void;
  remove(): void;
}

const samePlace = (a: CapturePlace | undefined, b: CapturePlace): boolean =>
  a !== undefined &&
  (a.inbox ?? null) === (b.inbox ?? null) &&
  a.projectId === b.projectId &&
  a.areaId === b.areaId;

function dayWhen(day: string): CaptureWhen {
  return { day, evening: false, someday: false };
}

function whenEntries(
  line: DumpLine,
  reading: DumpLineReading | null,
  sources: DumpLineMenuSources,
  actions: DumpLineMenuActions,
): MenuNode[] {
  const { t, now } = sources;
  const when = reading?.when ?? null;
  const plainDay = (day: string) => when !== null && when.day === day && !when.evening && !when.someday;
  const day = (id: string, label: string, key: string): MenuNode => ({
    id,
    label,
    checked: plainDay(key),
    run: () => actions.setWhen(dayWhen(key)),
  });
  const today = todayKey(now);
  const entries: MenuNode[] = [
    day('today', t('datePick.today'), today),
    {
      id: 'evening',
      label: t('datePick.thisEvening'),
      icon: PhMoon,
      checked: when?.evening === true,
      run: () => actions.setWhen({ day: today, evening: true, someday: false }),
    },
    day('tomorrow', t('datePick.tomorrow'), tomorrowKey(now)),
    day('weekend', t('itemMenu.thisWeekend'), weekendKey(now)),
    day('next-week', t('itemMenu.nextWeek'), nextWeekKey(now)),
    {
      id: 'someday',
      label: t('nav.someday'),
      icon: PhBoxArrowDown,
      checked: when?.someday === true,
      run: () => actions.setWhen({ day: null, evening: false, someday: true }),
    },
    { id: 'sep-pick', separator: true },
    { id: 'pick', label: t('itemMenu.pickDate'), icon: PhCalendarBlank, run: actions.pickDate },
  ];
  if (when !== null && (when.day !== null || when.someday)) {
    entries.push(
      { id: 'sep-no-date', separator: true },
      {
        id: 'no-date',
        label: t('brainDump.noDate'),
        run: () => actions.setWhen({ day: null, evening: false, someday: false }),
      },
    );
  }
  if (line.when !== undefined && sources.defaultWhen !== null) {
    entries.push({
      id: 'as-rest',
      label: t('brainDump.asRest', { value: sources.whenLabel(sources.defaultWhen) }),
      run: () => actions.setWhen(null),
    });
  }
  if (line.when !== undefined) {
    entries.push({ id: 'as-typed', label: t('brainDump.asTyped'), run: () => actions.setWhen(null) });
  }
  return entries;
}

function placeEntries(
  line: DumpLine,
  sources: DumpLineMenuSources,
  actions: DumpLineMenuActions,
): MenuNode[] {
  const { t } = sources;
  const standalone: CapturePlace = { inbox: false, projectId: null, areaId: null };
  const entries: MenuNode[] = [
    {
      id: 'pl-all',
      label: t('brainDump.asRest', { value: sources.placeName(sources.defaultPlace) }),
      icon: sources.defaultPlace.projectId ? PhFolder : sources.defaultPlace.areaId ? PhSquare : PhTray,
      checked: line.place === undefined,
      run: () => actions.setPlace(null),
    },
    { id: 'sep-place', separator: true },
    {
      id: 'pl-inbox',
      label: t('quickAdd.inbox'),
      icon: PhTray,
      checked: line.place?.inbox === true,
      run: () => actions.setPlace({ ...INBOX_PLACE }),
    },
    {
      id: 'pl-none',
      label: t('planning.standalone'),
      checked: samePlace(line.place, standalone),
      run: () => actions.setPlace(standalone),
    },
  ];
  for (const area of sources.areas ?? []) {
    const place: CapturePlace = { projectId: null, areaId: area.id };
    entries.push({
      id: `pl-a${area.id}`,
      label: area.name,
      icon: PhSquare,
      iconWeight: 'fill',
      dot: area.color,
      checked: samePlace(line.place, place),
      run: () => actions.setPlace(place),
    });
  }
  for (const project of sources.projects) {
    const place: CapturePlace = { projectId: project.id, areaId: project.areaId };
    entries.push({
      id: `pl-p${project.id}`,
      label: project.name,
      icon: PhFolder,
      checked: samePlace(line.place, place),
      run: () => actions.setPlace(place),
    });
  }
  return entries;
}

/** The line menu, rendered both as the row's dropdown and as its right-click menu. */
export function dumpLineMenu(
  line: DumpLine,
  reading: DumpLineReading | null,
  sources: DumpLineMenuSources,
  actions: DumpLineMenuActions,
): MenuNode[] {
  const { t } = sources;
  const type = reading?.type ?? line.type;
  return [
    {
      id: 'type',
      label: t('itemDetail.type'),
      children: sources.types.map((entry) => ({
        id: `ty-${entry.id}`,
        label: t(`itemType.${entry.id}` as 'itemType.task'),
        icon: iconForType(entry.icon),
        iconWeight: 'duotone',
        dot: entry.color,
        checked: entry.id === type,
        run: () => actions.setType(entry.id),
      })),
    },
    { id: 'when', label: t('itemDetail.when'), children: whenEntries(line, reading, sources, actions) },
    {
      id: 'priority',
      label: t('quickAdd.priority'),
      children: [
        {
          id: 'p-none',
          label: t('priority.none'),
          icon: PhFlag,
          checked: !line.priority,
          run: () => actions.setPriority(null),
        },
        ...PRIORITIES.map((priority) => ({
          id: `p-${priority}`,
          label: t(`priority.${priority}`),
          icon: PhFlag,
          iconWeight: 'fill' as const,
          dot: PRIORITY_COLORS[priority],
          checked: line.priority === priority,
          run: () => actions.setPriority(priority),
        })),
      ],
    },
    { id: 'place', label: t('brainDump.place'), children: placeEntries(line, sources, actions) },
    { id: 'sep-remove', separator: true },
    { id: 'remove', label: t('brainDump.removeLine'), danger: true, run: actions.remove },
  ];
}
