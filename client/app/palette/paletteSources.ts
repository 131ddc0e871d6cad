/**
 * What the palette offers: its fixed actions, and the entries of the seven sources (areas,
 * projects, headings, items, settings pages, shared workspaces, shared items). An item's entry is
 * kept per item record and extra text, so unchanged rows keep their folded texts between builds.
 */
import { h, type FunctionalComponent } from 'vue';
import { PhCheckSquare, PhPlus, PhStack, PhTextHOne, PhUsersThree } from '@phosphor-icons/vue';
import { richTextToPlain, type Area, type Heading, type Item, type Project } from '@core';
import { iconForType, itemTypeOf, OPEN_SQUARE_ICON, ProjectRing } from '@editing';
import type { TextKey } from '@i18n';
import type { PaletteCommand } from './rank';
import { commandFace, type CommandId, type NavRow, type NavTarget, type SettingsNavItem } from '@shell';

type Translate = (key: TextKey) => string;

export interface PaletteActionDeps {
  t: Translate;
  /** The current route's name and, on a project route, its project id. */
  routeName: unknown;
  projectId: string | null;
  navItems: readonly NavRow[];
  undoDisabled: boolean;
  close(): void;
  quickAdd(): void;
  brainDump(): void;
  shortcuts(): void;
  requestHeading(projectId: string): void;
  navigate(target: NavTarget): void;
  undo(): void;
}

/** A palette entry for a command of the table: its id, name and icon. */
function commandAction(id: CommandId, t: Translate, run: () => void): PaletteCommand {
  const face = commandFace(id);
  return { id: `a:${PALETTE_IDS[id] ?? id}`, label: t(face.labelKey), icon: face.icon ?? PhPlus, run };
}

/** The palette's own ids of the commands it offers, where they differ from the table's. */
const PALETTE_IDS: Partial<Record<CommandId, string>> = {
  'quick-add': 'new',
  'new-heading': 'heading',
  'brain-dump': 'braindump',
  'open-settings': 'settings',
  help: 'shortcuts',
};

export function paletteActions(deps: PaletteActionDeps): PaletteCommand[] {
  const { t } = deps;
  const closeThen = (run: () => void) => () => {
    deps.close();
    run();
  };
  const thenClose = (run: () => void) => () => {
    run();
    deps.close();
  };
  const actions: PaletteCommand[] = [commandAction('quick-add', t, closeThen(deps.quickAdd))];
  const projectId = deps.projectId;
  if (deps.routeName === 'project' && projectId) {
    actions.push(
      commandAction(
        'new-heading',
        t,
        closeThen(() => deps.requestHeading(projectId)),
      ),
    );
  }
  actions.push(commandAction('brain-dump', t, closeThen(deps.brainDump)));
  for (const place of deps.navItems) {
    actions.push({
      id: `a:${place.id}`,
      label: t(`nav.${place.id}` as TextKey),
      icon: place.icon,
      tint: place.tint,
      run: thenClose(() => deps.navigate({ kind: place.id })),
    });
  }
  actions.push(
    commandAction(
      'open-settings',
      t,
      thenClose(() => deps.navigate({ kind: 'settings' })),
    ),
  );
  if (!deps.undoDisabled) actions.push(commandAction('undo', t, thenClose(deps.undo)));
  actions.push(commandAction('help', t, closeThen(deps.shortcuts)));
  return actions;
}

/** One item of a shared workspace, with its body and extras as plain text. */
export interface SharedSearchRow {
  item: Item;
  scopeId: string;
  scopeName: string | null;
  searchText: string;
}

export interface PaletteSourceData {
  /** Live areas by order key. */
  areas: readonly Area[];
  /** Live projects, completed and parked ones included, by record id. */
  projects: readonly Project[];
  projectById: ReadonlyMap<string, Project>;
  areaById: ReadonlyMap<string, Area>;
  progressByProject: ReadonlyMap<string, { done: number; total: number }>;
  /** Live headings by record id. */
  headings: readonly Heading[];
  /** Live items by record id. */
  items: readonly Item[];
  ownExtras: ReadonlyMap<string, string>;
  includeCompleted: boolean;
  settingsPages: readonly SettingsNavItem[];
  sharedWorkspaces: readonly { id: string; name: string }[];
  sharedRows: readonly SharedSearchRow[];
}

export interface PaletteEntryDeps {
  t: Translate;
  close(): void;
  navigate(target: NavTarget): void;
  openPath(path: string): void;
  openSettingsPage(id: string): void;
  flashHeading(id: string): void;
}

/** Every project's ring is the same icon type, so a row showing another project only patches it. */
const ProgressRingIcon: FunctionalComponent<{ size?: number; progress?: number }> = (props) =>
  h(ProjectRing, { progress: props.progress ?? 0, size: props.size ?? 15 });

/** Builds the entries of the sources; one builder per palette keeps its item entries across builds. */
export function createEntryBuilder(deps: PaletteEntryDeps) {
  const { t } = deps;
  const itemEntries = new WeakMap<
    Item,
    { extras: string; context: string | undefined; entry: PaletteCommand }
  >();
  const sharedEntries = new WeakMap<SharedSearchRow, PaletteCommand>();
  const go = (target: NavTarget) => () => {
    deps.navigate(target);
    deps.close();
  };

  function itemEntry(item: Item, data: PaletteSourceData): PaletteCommand {
    const extras = data.ownExtras.get(item.id) ?? '';
    const project = item.projectId ? data.projectById.get(item.projectId) : undefined;
    const area = item.areaId ? data.areaById.get(item.areaId) : undefined;
    const context = project?.name ?? area?.name;
    const cached = itemEntries.get(item);
    if (cached && cached.extras === extras && cached.context === context) return cached.entry;
    const type = itemTypeOf(item.type);
    const actionable = type?.actionable ?? true;
    const done = Boolean(item.completedAt);
    const entry: PaletteCommand = {
      id: `item:${item.id}`,
      label: item.title,
      icon: actionable ? (done ? PhCheckSquare : OPEN_SQUARE_ICON) : iconForType(type?.icon),
      searchText: `${richTextToPlain(item.body)} ${extras}`,
      run: go({ kind: 'item', id: item.id }),
    };
    const hint = done
      ? t('itemDetail.statusDone')
      : item.type === 'task'
        ? undefined
        : t(`itemType.${item.type}` as TextKey);
    if (hint) entry.hint = hint;
    if (context) entry.context = context;
    if (!actionable && type) entry.tint = type.color;
    itemEntries.set(item, { extras, context, entry });
    return entry;
  }

  function sharedEntry(row: SharedSearchRow): PaletteCommand {
    let entry = sharedEntries.get(row);
    if (!entry) {
      const path = `/shared/${encodeURIComponent(row.scopeId)}/item/${encodeURIComponent(row.item.id)}`;
      entry = {
        id: `shared-item:${row.scopeId}:${row.item.id}`,
        label: row.item.title,
        hint: row.scopeName ?? t('command.hintShared'),
        icon: PhUsersThree,
        searchText: row.searchText,
        run: () => {
          deps.openPath(path);
          deps.close();
        },
      };
      sharedEntries.set(row, entry);
    }
    return entry;
  }

  return function entries(data: PaletteSourceData): PaletteCommand[] {
    const list: PaletteCommand[] = [];
    for (const area of data.areas) {
      list.push({
        id: `area:${area.id}`,
        label: area.name,
        hint: t('command.hintArea'),
        icon: PhStack,
        run: go({ kind: 'area', id: area.id }),
      });
    }
    for (const project of data.projects) {
      const progress = data.progressByProject.get(project.id);
      list.push({
        id: `project:${project.id}`,
        label: project.name,
        hint: t('command.hintProject'),
        icon: ProgressRingIcon,
        iconProps: { progress: progress && progress.total > 0 ? progress.done / progress.total : 0 },
        run: go({ kind: 'project', id: project.id }),
      });
    }
    for (const heading of data.headings) {
      const project = data.projectById.get(heading.projectId);
      if (!project) continue;
      list.push({
        id: `heading:${heading.id}`,
        label: heading.title || t('heading.untitled'),
        hint: t('command.hintHeading'),
        context: project.name,
        icon: PhTextHOne,
        run: () => {
          deps.flashHeading(heading.id);
          deps.navigate({ kind: 'project', id: heading.projectId });
          deps.close();
        },
      });
    }
    for (const item of data.items) {
      if (item.completedAt && !data.includeCompleted) continue;
      list.push(itemEntry(item, data));
    }
    for (const page of data.settingsPages) {
      list.push({
        id: `settings:${page.id}`,
        label: page.label,
        hint: t('nav.settings'),
        icon: page.icon,
        tint: page.tone,
        keywords: page.keywords,
        run: () => {
          deps.openSettingsPage(page.id);
          deps.close();
        },
      });
    }
    for (const workspace of data.sharedWorkspaces) {
      list.push({
        id: `shared:${workspace.id}`,
        label: workspace.name,
        hint: t('command.hintShared'),
        icon: PhUsersThree,
        run: go({ kind: 'shared', id: workspace.id }),
      });
    }
    for (const row of data.sharedRows) {
      if (row.item.completedAt && !data.includeCompleted) continue;
      list.push(sharedEntry(row));
    }
    return list;
  };
}
