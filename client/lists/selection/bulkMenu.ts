/** The right-click menu of selected rows: the bulk actions as menu entries. */
import {
  PhCheckCircle,
  PhFlag,
  PhFolder,
  PhHourglass,
  PhCalendarBlank,
  PhTrash,
  PhX,
} from '@phosphor-icons/vue';
import {
  nextMonthKey,
  nextWeekKey,
  todayKey,
  tomorrowKey,
  weekendKey,
  type ItemPriority,
  type Project,
} from '@core';
import { PRIORITIES, PRIORITY_COLORS } from '@editing';
import type { TextFunction } from '@i18n';
import type { MenuNode } from '@ui';
import type { BulkDestination } from './bulkActions';

export interface BulkMenuActions {
  complete(): unknown;
  someday(): unknown;
  schedule(day: string | null): unknown;
  evening(): unknown;
  pickDate(): unknown;
  prioritize(priority: ItemPriority | null): unknown;
  move(destination: BulkDestination): unknown;
  remove(): unknown;
  exit(): unknown;
}

export interface BulkMenuSources {
  t: TextFunction;
  now: Date;
  canMove: boolean;
  projects: readonly Pick<Project, 'id' | 'name' | 'areaId'>[];
}

export function bulkMenuNodes(
  { t, now, canMove, projects }: BulkMenuSources,
  run: BulkMenuActions,
): MenuNode[] {
  const on = (day: string | null) => () => run.schedule(day);
  const when: MenuNode[] = [
    { id: 'today', label: t('datePick.today'), shortcut: 'T', run: on(todayKey(now)) },
    { id: 'this-evening', label: t('datePick.thisEvening'), shortcut: 'E', run: () => run.evening() },
    { id: 'tomorrow', label: t('datePick.tomorrow'), run: on(tomorrowKey(now)) },
    { id: 'weekend', label: t('itemMenu.thisWeekend'), run: on(weekendKey(now)) },
    { id: 'next-week', label: t('itemMenu.nextWeek'), run: on(nextWeekKey(now)) },
    { id: 'next-month', label: t('itemMenu.inAMonth'), run: on(nextMonthKey(now)) },
    { id: 'sep-when', separator: true },
    { id: 'pick-date', label: t('itemMenu.pickDate'), run: () => run.pickDate() },
    { id: 'sep-clear', separator: true },
    { id: 'clear', label: t('datePick.clear'), danger: true, run: on(null) },
  ];
  const priority: MenuNode[] = [
    { id: 'p-none', label: t('priority.none'), run: () => run.prioritize(null) },
    ...PRIORITIES.map((value): MenuNode => ({
      id: `p-${value}`,
      label: t(`priority.${value}`),
      icon: PhFlag,
      iconWeight: 'fill',
      dot: PRIORITY_COLORS[value],
      run: () => run.prioritize(value),
    })),
  ];
  const nodes: MenuNode[] = [
    { id: 'complete', label: t('triage.complete'), icon: PhCheckCircle, run: () => run.complete() },
    { id: 'someday', label: t('someday.park'), icon: PhHourglass, shortcut: 'S', run: () => run.someday() },
    { id: 'sep1', separator: true },
    { id: 'when', label: t('itemDetail.when'), icon: PhCalendarBlank, shortcut: 'D', children: when },
    { id: 'priority', label: t('quickAdd.priority'), icon: PhFlag, children: priority },
  ];
  if (canMove)
    nodes.push({
      id: 'project',
      label: t('itemDetail.project'),
      icon: PhFolder,
      children: [
        {
          id: 'pr-inbox',
          label: t('quickAdd.inbox'),
          run: () => run.move({ inbox: true, projectId: null, areaId: null }),
        },
        {
          id: 'pr-standalone',
          label: t('planning.standalone'),
          run: () => run.move({ inbox: false, projectId: null, areaId: null }),
        },
        ...projects.map((project): MenuNode => ({
          id: `pr-${project.id}`,
          label: project.name,
          run: () => run.move({ projectId: project.id, areaId: project.areaId ?? null }),
        })),
      ],
    });
  nodes.push(
    { id: 'sep2', separator: true },
    {
      id: 'delete',
      label: t('common.delete'),
      icon: PhTrash,
      danger: true,
      shortcut: 'Del',
      run: () => run.remove(),
    },
    { id: 'sep3', separator: true },
    { id: 'let-go', label: t('triage.clear'), icon: PhX, shortcut: 'Esc', run: () => run.exit() },
  );
  return nodes;
}
