/**
 * The one model behind every menu that acts on one item: the context menu of a row, the item
 * page's menu and the phone sheet. `itemActionNodes` builds the entries once from what it is given;
 * `liveItemActionSources` reads the stores' current values for it, so a row's key press builds the
 * menu on demand instead of every row holding a computed over projects and headings.
 */
import { effectScope } from 'vue';
import {
  PhArrowElbowDownRight,
  PhArrowSquareOut,
  PhBell,
  PhBellSlash,
  PhBoxArrowDown,
  PhCalendarBlank,
  PhCalendarDots,
  PhCalendarPlus,
  PhCalendarX,
  PhCheckCircle,
  PhClock,
  PhClockCounterClockwise,
  PhCopy,
  PhCopySimple,
  PhCrosshair,
  PhFileText,
  PhFlag,
  PhFolder,
  PhFolderSimple,
  PhHash,
  PhLink,
  PhLinkSimple,
  PhMarkdownLogo,
  PhMoon,
  PhPlus,
  PhPlusCircle,
  PhStar,
  PhSunHorizon,
  PhTag,
  PhTextH,
  PhTextT,
  PhTrash,
  PhTray,
  PhUmbrella,
} from '@phosphor-icons/vue';
import {
  currentWorkspaceId,
  inAnHourIso,
  isActionableType,
  isInbox,
  itemTypesForLevel,
  nextMonthKey,
  nextWeekKey,
  richTextToMarkdown,
  todayKey,
  tomorrowKey,
  useHeadingsStore,
  useItemReminders,
  useItemsStore,
  usePlatform,
  useProjectsStore,
  validHeadingId,
  weekendKey,
  accountPort,
  type DateKey,
  type Heading,
  type InterfaceLevel,
  type Item,
  type ItemReminder,
  type ItemReminders,
  type NewItemInput,
  type Project,
} from '@core';
import { useI18n, type TextFunction } from '@i18n';
import { type AddContext, showToast, useNavigation, useOverlays } from '@shell';
import type { MenuNode } from '@ui';
import { iconForType } from '../icons/itemTypeIcons';
import { PRIORITIES, PRIORITY_COLORS } from '../pickers/priorities';
import { copyToClipboard } from './clipboard';

/** The caller's hooks. */
export interface ItemActionOptions {
  level: InterfaceLevel;
  focus: () => void;
  del: () => void;
  onPickDate?: () => void;
  history?: () => void;
}

type ItemsStore = ReturnType<typeof useItemsStore>;

/** Everything the entries read and write, so a test can record the effects. */
export interface ItemActionSources {
  items: Pick<
    ItemsStore,
    | 'update'
    | 'complete'
    | 'uncomplete'
    | 'schedule'
    | 'setEvening'
    | 'setSomeday'
    | 'create'
    | 'setRecurrence'
  >;
  setItemHeading(itemId: string, headingId: string | null): Promise<unknown>;
  /** The live projects in the store's order. */
  projects: readonly Project[];
  headingsOf(projectId: string): readonly Heading[];
  headingsById: ReadonlyMap<string, Heading>;
  reminders: readonly ItemReminder[];
  addReminder(at: string): Promise<unknown>;
  removeReminder(reminderId: string): Promise<unknown>;
  openQuickAdd(context: AddContext): void;
  openCreateProject(areaId: string | null): void;
  openItem(id: string): void;
  openWindow(path: string): void;
  trackUsage(event: string, properties: Record<string, unknown>): void;
  copy(text: string): Promise<void>;
  toast(message: string, action?: { label: string; run: () => void }): void;
  t: TextFunction;
  momentLabel(value: unknown): string;
  now(): Date;
  /** The desktop program: links use its own scheme and no browser tab can be opened. */
  desktop: boolean;
  origin: string;
}

export const DESKTOP_ITEM_URL_PREFIX = 'corvane-quoma://item/';

/** The link to an item that opens it from outside: the program's scheme on the desktop. */
export function itemUrl(id: string, desktop: boolean, origin: string): string {
  return desktop ? `${DESKTOP_ITEM_URL_PREFIX}${id}` : `${origin}/item/${id}`;
}

/** The instant of that whole local hour on that day, as ISO text. */
export function dayKeyAtHour(key: DateKey, hour = 9): string {
  const [year, month, day] = key.split('-').map(Number) as [number, number, number];
  return new Date(year, month - 1, day, hour, 0, 0, 0).toISOString();
}

/** A depth-first search for an entry that can run: absent or disabled entries give nothing. */
export function findMenuNode(nodes: readonly MenuNode[], id: string): MenuNode | undefined {
  for (const node of nodes) {
    if (node.id === id && node.run && !node.disabled && !node.separator) return node;
    if (node.children) {
      const found = findMenuNode(node.children, id);
      if (found) return found;
    }
  }
  return undefined;
}

const separator = (id: string): MenuNode => ({ id, separator: true });
const ignore = (): void => {};
const fire = (write: Promise<unknown>): void => void write.catch(ignore);

function whenEntries(item: Item, options: ItemActionOptions, src: ItemActionSources): MenuNode[] {
  const { t } = src;
  const schedule = (day: DateKey | null) => () => fire(src.items.schedule(item.id, day));
  const now = () => src.now();
  const nodes: MenuNode[] = [
    {
      id: 'today',
      label: t('datePick.today'),
      icon: PhStar,
      shortcut: 'T',
      run: () => schedule(todayKey(now()))(),
    },
    {
      id: 'this-evening',
      label: t('datePick.thisEvening'),
      icon: PhMoon,
      shortcut: 'E',
      run: () => fire(src.items.setEvening(item.id, true)),
    },
    {
      id: 'tomorrow',
      label: t('datePick.tomorrow'),
      icon: PhSunHorizon,
      run: () => schedule(tomorrowKey(now()))(),
    },
    {
      id: 'weekend',
      label: t('itemMenu.thisWeekend'),
      icon: PhUmbrella,
      run: () => schedule(weekendKey(now()))(),
    },
    {
      id: 'next-week',
      label: t('itemMenu.nextWeek'),
      icon: PhCalendarDots,
      run: () => schedule(nextWeekKey(now()))(),
    },
    {
      id: 'next-month',
      label: t('itemMenu.inAMonth'),
      icon: PhCalendarPlus,
      run: () => schedule(nextMonthKey(now()))(),
    },
  ];
  if (options.onPickDate) {
    nodes.push(separator('sep-when'), {
      id: 'pick-date',
      label: t('itemMenu.pickDate'),
      icon: PhCalendarBlank,
      run: options.onPickDate,
    });
  }
  if (item.scheduledFor) {
    nodes.push(separator('sep-clear'), {
      id: 'clear',
      label: t('datePick.clear'),
      icon: PhCalendarX,
      danger: true,
      run: schedule(null),
    });
  }
  return nodes;
}

function priorityEntries(item: Item, src: ItemActionSources): MenuNode[] {
  const set = (priority: string | undefined) => () => fire(src.items.update(item.id, { priority }));
  return [
    {
      id: 'p-none',
      label: src.t('priority.none'),
      icon: PhFlag,
      checked: !item.priority,
      run: set(undefined),
    },
    ...PRIORITIES.map((value): MenuNode => ({
      id: `p-${value}`,
      label: src.t(`priority.${value}`),
      icon: PhFlag,
      iconWeight: 'fill',
      dot: PRIORITY_COLORS[value],
      checked: item.priority === value,
      run: set(value),
    })),
  ];
}

function projectEntries(item: Item, src: ItemActionSources): MenuNode[] {
  const inbox = isInbox(item);
  return [
    {
      id: 'pr-inbox',
      label: src.t('quickAdd.inbox'),
      icon: PhTray,
      checked: inbox,
      run: () =>
        fire(
          src.items.update(item.id, {
            inbox: true,
            projectId: null,
            areaId: null,
            parentId: null,
            scheduledFor: null,
            someday: false,
            evening: false,
          }),
        ),
    },
    {
      id: 'pr-standalone',
      label: src.t('planning.standalone'),
      icon: PhTray,
      checked: !item.projectId && !item.areaId && !inbox,
      run: () => fire(src.items.update(item.id, { inbox: false, projectId: null, areaId: null })),
    },
    ...src.projects.map((project): MenuNode => ({
      id: `pr-${project.id}`,
      label: project.name,
      icon: PhFolder,
      checked: item.projectId === project.id,
      run: () => fire(src.items.update(item.id, { projectId: project.id, areaId: project.areaId ?? null })),
    })),
    separator('sep-pr'),
    {
      id: 'pr-new',
      label: src.t('itemMenu.createProject'),
      icon: PhPlusCircle,
      run: () => src.openCreateProject(item.areaId ?? null),
    },
  ];
}

function headingEntries(item: Item, headings: readonly Heading[], src: ItemActionSources): MenuNode[] {
  const current = validHeadingId(item, src.headingsById);
  const set = (headingId: string | null) => () => fire(src.setItemHeading(item.id, headingId));
  return [
    { id: 'hd-none', label: src.t('itemMenu.noHeading'), checked: current === null, run: set(null) },
    ...headings.map((heading): MenuNode => ({
      id: `hd-${heading.id}`,
      label: heading.title || src.t('heading.untitled'),
      checked: current === heading.id,
      run: set(heading.id),
    })),
  ];
}

function typeEntries(item: Item, level: InterfaceLevel, src: ItemActionSources): MenuNode[] {
  return itemTypesForLevel(level).map((type) => ({
    id: `ty-${type.id}`,
    label: src.t(`itemType.${type.id}` as Parameters<TextFunction>[0]),
    icon: iconForType(type.icon),
    iconWeight: 'duotone',
    iconSize: 16,
    dot: type.color,
    checked: item.type === type.id,
    run: () => fire(src.items.update(item.id, { type: type.id })),
  }));
}

function remindEntries(item: Item, src: ItemActionSources): MenuNode[] {
  const add = (at: () => string) => () =>
    void src.addReminder(at()).then(() => src.trackUsage('feature_used', { feature: 'reminder' }), ignore);
  const nodes: MenuNode[] = [
    {
      id: 'r-hour',
      label: src.t('itemMenu.inAnHour'),
      icon: PhClock,
      run: add(() => inAnHourIso(src.now())),
    },
    {
      id: 'r-tomorrow',
      label: src.t('datePick.tomorrow'),
      icon: PhSunHorizon,
      run: add(() => dayKeyAtHour(tomorrowKey(src.now()))),
    },
    {
      id: 'r-week',
      label: src.t('itemMenu.nextWeek'),
      icon: PhCalendarDots,
      run: add(() => dayKeyAtHour(nextWeekKey(src.now()))),
    },
    {
      id: 'r-month',
      label: src.t('itemMenu.inAMonth'),
      icon: PhCalendarPlus,
      run: add(() => dayKeyAtHour(nextMonthKey(src.now()))),
    },
  ];
  if (src.reminders.length > 0) {
    nodes.push(separator('r-sep'));
    for (const reminder of src.reminders) {
      nodes.push({
        id: `r-rm-${reminder.id}`,
        label: `${src.t('itemMenu.removeReminder')} · ${src.momentLabel(reminder.at)}`,
        icon: PhBellSlash,
        danger: true,
        run: () => fire(src.removeReminder(reminder.id)),
      });
    }
  }
  return nodes;
}

function copyEntries(item: Item, url: string, src: ItemActionSources): MenuNode[] {
  const copy = (text: () => string) => () =>
    void src.copy(text()).then(
      () => src.toast(src.t('itemMenu.copied')),
      () => src.toast(src.t('itemMenu.copyFailed')),
    );
  const markdown = () => (item.body ? richTextToMarkdown(item.body) : '');
  return [
    { id: 'copy-id', label: src.t('itemMenu.copyId'), icon: PhHash, run: copy(() => item.id) },
    { id: 'copy-url', label: src.t('itemMenu.copyUrl'), icon: PhLink, run: copy(() => url) },
    { id: 'copy-title', label: src.t('itemMenu.copyTitle'), icon: PhTextT, run: copy(() => item.title) },
    {
      id: 'copy-title-link',
      label: src.t('itemMenu.copyTitleAsLink'),
      icon: PhLinkSimple,
      run: copy(() => `[${item.title}](${url})`),
    },
    {
      id: 'copy-desc-md',
      label: src.t('itemMenu.copyDescriptionAsMarkdown'),
      icon: PhMarkdownLogo,
      run: copy(markdown),
    },
    {
      id: 'copy-content-md',
      label: src.t('itemMenu.copyContentAsMarkdown'),
      icon: PhFileText,
      run: copy(() => `# ${item.title}\n\n${markdown()}\n\n${url}`.trim()),
    },
  ];
}

function openInEntries(item: Item, url: string, src: ItemActionSources): MenuNode[] {
  const nodes: MenuNode[] = [];
  if (!src.desktop) {
    nodes.push({
      id: 'open-tab',
      label: src.t('itemMenu.openInNewTab'),
      icon: PhArrowSquareOut,
      run: () => src.openWindow(`/item/${item.id}`),
    });
  }
  nodes.push({
    id: 'open-copy',
    label: src.t('itemMenu.copyLink'),
    icon: PhLink,
    run: () =>
      void src.copy(url).then(
        () => src.toast(src.t('itemMenu.copied')),
        () => src.toast(src.t('itemMenu.copyFailed')),
      ),
  });
  return nodes;
}

/** The fields a duplicate takes over; nothing else is copied. */
export function duplicateInput(item: Item): NewItemInput {
  return {
    title: item.title,
    type: item.type,
    ...(item.body === undefined ? {} : { body: item.body }),
    projectId: item.projectId ?? null,
    areaId: item.areaId ?? null,
    parentId: item.parentId ?? null,
    scheduledFor: item.scheduledFor ?? null,
    ...(item.priority === undefined ? {} : { priority: item.priority }),
    someday: item.someday ?? false,
    tags: [...(item.tags ?? [])],
  } as NewItemInput;
}

function duplicate(item: Item, src: ItemActionSources): void {
  void src.items.create(duplicateInput(item)).then((copy) => {
    if (item.recurrence) fire(src.items.setRecurrence(copy.id, item.recurrence));
    src.toast(src.t('itemMenu.duplicated'), {
      label: src.t('itemMenu.openInNewTabShort'),
      run: () => src.openItem(copy.id),
    });
  }, ignore);
}

/** The item's menu as a tree of entries, read once from the given sources. */
export function itemActionNodes(item: Item, options: ItemActionOptions, src: ItemActionSources): MenuNode[] {
  const { t } = src;
  const actionable = isActionableType(item.type);
  const completed = Boolean(item.completedAt);
  const url = itemUrl(item.id, src.desktop, src.origin);
  const headings = item.projectId ? src.headingsOf(item.projectId) : [];
  const nodes: MenuNode[] = [];
  if (isInbox(item)) {
    nodes.push({
      id: 'process',
      label: t('planning.process'),
      icon: PhTray,
      run: () => fire(src.items.update(item.id, { inbox: false })),
    });
  }
  if (actionable) {
    nodes.push({
      id: 'toggle',
      label: t(completed ? 'common.reopen' : 'common.complete'),
      icon: PhCheckCircle,
      shortcut: 'Space',
      run: () => fire(completed ? src.items.uncomplete(item.id) : src.items.complete(item.id)),
    });
    if (!completed)
      nodes.push({ id: 'focus', label: t('common.focus'), icon: PhCrosshair, run: options.focus });
  }
  nodes.push(
    {
      id: 'someday',
      label: t(item.someday ? 'someday.activate' : 'someday.park'),
      icon: PhBoxArrowDown,
      shortcut: 'S',
      run: () => fire(src.items.setSomeday(item.id, !item.someday)),
    },
    separator('sep1'),
    {
      id: 'when',
      label: t('itemDetail.when'),
      icon: PhCalendarBlank,
      shortcut: 'D',
      children: whenEntries(item, options, src),
    },
    { id: 'priority', label: t('quickAdd.priority'), icon: PhFlag, children: priorityEntries(item, src) },
    {
      id: 'project',
      label: t('itemDetail.project'),
      icon: PhFolderSimple,
      children: projectEntries(item, src),
    },
  );
  if (headings.length > 0) {
    nodes.push({
      id: 'heading',
      label: t('itemMenu.heading'),
      icon: PhTextH,
      children: headingEntries(item, headings, src),
    });
  }
  nodes.push(
    { id: 'type', label: t('itemDetail.type'), icon: PhTag, children: typeEntries(item, options.level, src) },
    separator('sep2'),
    {
      id: 'create-related',
      label: t('itemMenu.createRelated'),
      icon: PhPlusCircle,
      children: [
        {
          id: 'subtask',
          label: t('itemMenu.createSubtask'),
          icon: PhArrowElbowDownRight,
          run: () =>
            src.openQuickAdd({
              parentId: item.id,
              projectId: item.projectId ?? null,
              areaId: item.areaId ?? null,
            }),
        },
        {
          id: 'similar',
          label: t('itemMenu.createSimilar'),
          icon: PhPlus,
          run: () =>
            src.openQuickAdd({
              type: item.type,
              projectId: item.projectId ?? null,
              areaId: item.areaId ?? null,
            }),
        },
      ],
    },
    { id: 'remind', label: t('itemMenu.remind'), icon: PhBell, children: remindEntries(item, src) },
    separator('sep3'),
    { id: 'copy', label: t('itemMenu.copy'), icon: PhCopy, children: copyEntries(item, url, src) },
    {
      id: 'open-in',
      label: t('itemMenu.openIn'),
      icon: PhArrowSquareOut,
      children: openInEntries(item, url, src),
    },
    { id: 'duplicate', label: t('itemMenu.duplicate'), icon: PhCopySimple, run: () => duplicate(item, src) },
  );
  if (options.history) {
    nodes.push({
      id: 'history',
      label: t('recovery.textHistory'),
      icon: PhClockCounterClockwise,
      run: options.history,
    });
  }
  nodes.push(separator('sep4'), {
    id: 'delete',
    label: t('common.delete'),
    icon: PhTrash,
    shortcut: 'Del',
    danger: true,
    run: options.del,
  });
  return nodes;
}

/** A reminder add or removal made outside an open menu: the item's reminders for that one write. */
function oneOffReminders<T>(itemId: string, write: (reminders: ItemReminders) => Promise<T>): Promise<T> {
  const scope = effectScope(true);
  const reminders = scope.run(() => useItemReminders(itemId, currentWorkspaceId()))!;
  return write(reminders).finally(() => scope.stop());
}

export type ItemActionSourcesFor = (item: Item, reminders?: ItemReminders) => ItemActionSources;

/**
 * Call during a component's setup: gives the sources of an item as the stores hold them at the
 * moment of the call. `reminders` are an open menu's; without them the menu lists none and adds or
 * removes through a one-off instance.
 */
export function useItemActionSources(): ItemActionSourcesFor {
  const items = useItemsStore();
  const projects = useProjectsStore();
  const headings = useHeadingsStore();
  const overlays = useOverlays();
  const navigation = useNavigation();
  const { t, momentLabel } = useI18n();
  const desktop = usePlatform().info.kind === 'desktop';
  return (item, reminders) => ({
    items,
    setItemHeading: (itemId, headingId) => headings.setItemHeading(itemId, headingId),
    projects: projects.projects,
    headingsOf: (projectId) => headings.byProject(projectId),
    headingsById: headings.byId,
    reminders: reminders?.reminders.value ?? [],
    addReminder: (at) =>
      reminders ? reminders.add(at, 'absolute') : oneOffReminders(item.id, (r) => r.add(at, 'absolute')),
    removeReminder: (id) =>
      reminders ? reminders.remove(id) : oneOffReminders(item.id, (r) => r.remove(id)),
    openQuickAdd: (context) => overlays.openQuickAdd(context),
    openCreateProject: (areaId) => overlays.openCreateProject(areaId),
    openItem: (id) => navigation.navigate({ kind: 'item', id }),
    openWindow: (path) => void window.open(path, '_blank', 'noopener'),
    trackUsage: (event, properties) => void accountPort().trackUsage(event, properties),
    copy: copyToClipboard,
    toast: showToast,
    t,
    momentLabel: (value) => momentLabel(value),
    now: () => new Date(),
    desktop,
    origin: typeof location === 'undefined' ? '' : location.origin,
  });
}
