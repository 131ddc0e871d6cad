/**
 * The item page's property fields as one reactive model: the labels and icons each field shows,
 * which fields the layout shows, the entries of their menus, and the writes behind them. The wide
 * cells and the phone rows both draw this model.
 */
import {
  ensureNotificationPermission,
  isInbox,
  itemTypesForLevel,
  useAreasStore,
  useHeadingsStore,
  useItemReminders,
  useProjectsStore,
  validHeadingId,
  type Item,
} from '@core';
import { useI18n } from '@i18n';
import { showToast, useCapability } from '@shell';
import { useSession } from '@sync';
import type { MenuNode } from '@ui';
import {
  PhArchiveBox,
  PhCalendarBlank,
  PhCheckCircle,
  PhCircleDashed,
  PhFlag,
  PhMoon,
} from '@phosphor-icons/vue';
import { computed, type Component } from 'vue';
import { useItemCompletionGrace } from '../completion/useItemCompletionGrace';
import { iconForType } from '../icons/itemTypeIcons';
import { PRIORITIES, PRIORITY_COLORS } from '../pickers/priorities';
import { frequencyMenu, modeMenu } from '../pickers/repeatMenus';
import {
  beforeDeadlineAt,
  hasNoPlace,
  BEFORE_DEADLINE_OFFSET_MINUTES,
  offersBeforeDeadline,
  placeLabel,
  priorityLabel,
  reminderLabel,
  reminderSummary,
  repeatLabel,
  repeatModeLabel,
  statusLabel,
  typeLabel,
  visibleFields,
  whenIcon,
  whenLabel,
  workflowStatesOf,
  type FieldLayout,
  type FieldTexts,
} from './itemFields';
import { createReminderAdder, useItemFieldWrites } from './useItemFieldWrites';

const WHEN_ICONS: Record<ReturnType<typeof whenIcon>, Component> = {
  someday: PhArchiveBox,
  evening: PhMoon,
  calendar: PhCalendarBlank,
};

export function useItemFields(item: () => Item, layout: () => FieldLayout) {
  const i18n = useI18n();
  const { t } = i18n;
  const projects = useProjectsStore();
  const areas = useAreasStore();
  const headings = useHeadingsStore();
  const capability = useCapability();
  const grace = useItemCompletionGrace();
  const session = useSession();
  const writes = useItemFieldWrites(item, grace);
  const itemReminders = useItemReminders(
    () => item().id,
    () => session.state.workspaceId,
  );

  const texts = computed<FieldTexts>(() => ({
    t,
    locale: i18n.locale.value,
    scheduleLabel: i18n.scheduleLabel,
    momentLabel: i18n.momentLabel,
  }));
  const project = computed(() => (item().projectId ? projects.byId.get(item().projectId ?? '') : undefined));
  const area = computed(() => (item().areaId ? areas.byId.get(item().areaId ?? '') : undefined));
  const heading = computed(() => {
    const id = validHeadingId(item(), headings.byId);
    return id === null ? undefined : headings.byId.get(id);
  });
  const states = computed(() => workflowStatesOf(project.value));
  const done = computed(() => Boolean(item().completedAt) || grace.isPending(item().id));
  const typeEntry = computed(() => itemTypesForLevel('power').find((entry) => entry.id === item().type));
  const reminders = computed(() => itemReminders.reminders.value);
  const offerBeforeDeadline = computed(() => offersBeforeDeadline(item(), reminders.value, done.value));
  const rule = computed(() => item().recurrence ?? null);

  const shown = computed(() =>
    visibleFields(
      {
        workflowStates: states.value.length,
        hasProject: Boolean(project.value),
        actionable: typeEntry.value?.actionable ?? true,
        inbox: isInbox(item()),
        done: done.value,
        hasRule: rule.value !== null,
        offerBeforeDeadline: offerBeforeDeadline.value,
      },
      layout(),
    ),
  );

  const labels = computed(() => ({
    status: statusLabel(item(), states.value, done.value, t),
    when: whenLabel(item(), texts.value),
    deadline: item().dueAt ? i18n.momentLabel(item().dueAt) : '',
    reminder: reminderSummary(reminders.value, texts.value),
    repeat: repeatLabel(rule.value, t),
    repeatMode: rule.value ? repeatModeLabel(rule.value, t) : '',
    place: hasNoPlace(item())
      ? ''
      : placeLabel(item(), { project: project.value, area: area.value, heading: heading.value }, t),
    priority: priorityLabel(item().priority, t),
    tags: (item().tags ?? []).map((tag) => `#${tag}`).join(' '),
    type: typeLabel(item().type, capability.level.value, texts.value),
  }));

  const icons = computed(() => ({
    status: done.value ? PhCheckCircle : PhCircleDashed,
    when: WHEN_ICONS[whenIcon(item())],
    type: iconForType(typeEntry.value?.icon),
  }));

  const priorityColor = computed(() => {
    const priority = item().priority;
    return priority && Object.hasOwn(PRIORITY_COLORS, priority)
      ? PRIORITY_COLORS[priority as keyof typeof PRIORITY_COLORS]
      : undefined;
  });

  const menus = computed(() => {
    const current = item();
    const marks = layout() === 'wide';
    const status: MenuNode[] =
      states.value.length > 0
        ? states.value.map((state) => ({
            id: `state-${state.id}`,
            label: t(`workflowState.${state.id}`),
            checked: current.state === state.id,
            run: () => writes.chooseState(state),
          }))
        : [
            { id: 'open', label: t('itemDetail.statusOpen'), checked: !done.value, run: writes.markOpen },
            { id: 'done', label: t('itemDetail.statusDone'), checked: done.value, run: writes.markDone },
          ];
    const priority: MenuNode[] = [
      {
        id: 'priority-none',
        label: t('priority.none'),
        icon: PhFlag,
        checked: !current.priority,
        run: () => writes.setPriority(undefined),
      },
      ...PRIORITIES.map((value) => ({
        id: `priority-${value}`,
        label: t(`priority.${value}`),
        icon: PhFlag,
        iconWeight: 'fill' as const,
        dot: PRIORITY_COLORS[value],
        checked: current.priority === value,
        run: () => writes.setPriority(value),
      })),
    ];
    const type: MenuNode[] = itemTypesForLevel(capability.level.value).map((entry) => ({
      id: `type-${entry.id}`,
      label: typeLabel(entry.id, capability.level.value, texts.value),
      icon: iconForType(entry.icon),
      iconWeight: 'duotone' as const,
      dot: entry.color,
      checked: current.type === entry.id,
      run: () => writes.setType(entry.id),
    }));
    const repeat = frequencyMenu(rule.value, t, writes.setRecurrence);
    const repeatMode = rule.value
      ? modeMenu(rule.value, t, writes.setRecurrence).map((node) =>
          marks ? node : { ...node, checked: false },
        )
      : [];
    return { status, priority, type, repeat, repeatMode };
  });

  const addReminder = createReminderAdder({
    currentItemId: () => item().id,
    ensurePermission: () => ensureNotificationPermission(),
    add: (at, anchor, offsetMinutes) => itemReminders.add(at, anchor, offsetMinutes),
    failed: () => showToast(t('reliability.reminderFailed')),
  });
  function addBeforeDeadline(): Promise<void> {
    const dueAt = item().dueAt;
    if (!dueAt) return Promise.resolve();
    return addReminder(beforeDeadlineAt(dueAt), 'dueAt', BEFORE_DEADLINE_OFFSET_MINUTES);
  }
  const removeReminder = (id: string) => void itemReminders.remove(id).catch(() => undefined);
  const reminderRows = computed(() =>
    reminders.value.map((reminder) => ({ id: reminder.id, label: reminderLabel(reminder, texts.value) })),
  );

  return {
    writes,
    shown,
    labels,
    icons,
    menus,
    priorityColor,
    rule,
    done,
    reminderRows,
    offerBeforeDeadline,
    addReminder,
    addBeforeDeadline,
    removeReminder,
    repeatAnchor: computed(() => item().scheduledFor ?? item().dueAt ?? null),
    headingId: computed(() => heading.value?.id ?? null),
  };
}

export type ItemFieldsModel = ReturnType<typeof useItemFields>;
