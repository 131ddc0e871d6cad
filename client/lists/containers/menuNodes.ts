/**
 * The one action list of a project and the one of an area, as every place that shows them offers
 * it: screens, their rows, the sidebar and the phone home. `useContainerMenuNodes` is the only way
 * in, so a component never builds a container's entries itself.
 */
import { computed, type ComputedRef } from 'vue';
import {
  PhArrowCounterClockwise,
  PhBoxArrowDown,
  PhCheckCircle,
  PhFolderSimplePlus,
  PhNotePencil,
  PhPencilSimple,
  PhPushPin,
  PhShareNetwork,
  PhStack,
  PhTextH,
  PhTrash,
  PhUsersThree,
} from '@phosphor-icons/vue';
import { richTextToPlain, useProjectsStore, type Area, type Project } from '@core';
import { useUndoableItems } from '@editing';
import { useI18n } from '@i18n';
import { useNavigation, useOverlays } from '@shell';
import { useFavorites, useMountedScopes, useSession, writableScopes, type MovableTable } from '@sync';
import type { MenuNode } from '@ui';
import { useHeadingDraftRequest, useProjectNoteRequest } from '../project/requests';
import { useScreenMoves } from './useScreenMoves';
import type { ContainerRef } from './containerKind';

export interface ContainerMenuOptions {
  onDelete(): void;
}

export type MoveToListNodes = (table: MovableTable, id: string, name: string) => MenuNode[];

/** The "move into a shared list" entry: one child per shared list the user may write to. */
export function useMoveToListNodes(): ComputedRef<MoveToListNodes> {
  const { t } = useI18n();
  const session = useSession();
  const { scopes } = useMountedScopes();
  const moves = useScreenMoves();
  return computed(() => {
    const personal = session.state.activeWorkspace?.kind === 'personal';
    const candidates = personal
      ? writableScopes(scopes.value).filter((workspace) => workspace.kind === 'shared')
      : [];
    return (table, id, name) =>
      candidates.length === 0
        ? []
        : [
            {
              id: 'move-to-list',
              label: t('entity.moveToList'),
              icon: PhUsersThree,
              children: candidates.map((workspace) => ({
                id: `move-to-${workspace.id}`,
                label: workspace.name,
                run: () => moves.moveIntoList(workspace.id, workspace.name, table, id, name),
              })),
            },
          ];
  });
}

const hasNoteText = (project: Project) => richTextToPlain(project.note ?? null).trim() !== '';

/** The entries a project's menu and an area's both end with: share, move to a shared list, delete. */
function useClosingNodes(): (
  table: MovableTable,
  id: string,
  name: string,
  onDelete: () => void,
) => MenuNode[] {
  const { t } = useI18n();
  const overlays = useOverlays();
  const moveToList = useMoveToListNodes();
  return (table, id, name, onDelete) => [
    {
      id: 'share',
      label: t('entity.share'),
      icon: PhShareNetwork,
      run: () => overlays.openShareRoot({ table, id, name }),
    },
    ...moveToList.value(table, id, name),
    { id: 'delete', label: t('common.delete'), icon: PhTrash, danger: true, run: onDelete },
  ];
}

function useProjectMenuNodes(
  project: () => Project | null | undefined,
  options: ContainerMenuOptions,
): ComputedRef<MenuNode[]> {
  const { t } = useI18n();
  const projects = useProjectsStore();
  const undoable = useUndoableItems();
  const favorites = useFavorites();
  const overlays = useOverlays();
  const navigation = useNavigation();
  const headingDraft = useHeadingDraftRequest();
  const noteRequest = useProjectNoteRequest();
  const closingNodes = useClosingNodes();
  return computed(() => {
    const shown = project();
    if (!shown) return [];
    const id = shown.id;
    const favorite = { kind: 'project' as const, id };
    const open = () => navigation.navigate({ kind: 'project', id });
    const nodes: MenuNode[] = [
      shown.completedAt
        ? {
            id: 'reopen',
            label: t('common.reopen'),
            icon: PhArrowCounterClockwise,
            run: () => projects.uncomplete(id),
          }
        : {
            id: 'complete',
            label: t('project.complete'),
            icon: PhCheckCircle,
            run: () => undoable.toggleProjectCompletion(shown),
          },
      {
        id: 'someday',
        label: t(shown.someday ? 'someday.activate' : 'someday.park'),
        icon: PhBoxArrowDown,
        run: () => undoable.toggleProjectParked(shown),
      },
      {
        id: 'favorite',
        label: t(favorites.pinned(favorite) ? 'favorites.remove' : 'favorites.add'),
        icon: PhPushPin,
        run: () => favorites.toggle(favorite),
      },
    ];
    if (!hasNoteText(shown))
      nodes.push({
        id: 'add-note',
        label: t('project.addNote'),
        icon: PhNotePencil,
        run: () => {
          noteRequest.request(id);
          open();
        },
      });
    nodes.push(
      {
        id: 'add-heading',
        label: t('project.addHeading'),
        icon: PhTextH,
        shortcut: 'H',
        run: () => {
          headingDraft.request(id);
          open();
        },
      },
      {
        id: 'edit',
        label: t('editProject.title'),
        icon: PhPencilSimple,
        run: () => overlays.openEditProject(id),
      },
      {
        id: 'new-sub',
        label: t('nav.newSubProject'),
        icon: PhFolderSimplePlus,
        run: () => overlays.openCreateProject(shown.areaId ?? null, id),
      },
    );
    nodes.push(...closingNodes('projects', id, shown.name, options.onDelete));
    return nodes;
  });
}

function useAreaMenuNodes(
  area: () => Area | null | undefined,
  options: ContainerMenuOptions,
): ComputedRef<MenuNode[]> {
  const { t } = useI18n();
  const favorites = useFavorites();
  const overlays = useOverlays();
  const closingNodes = useClosingNodes();
  return computed(() => {
    const shown = area();
    if (!shown) return [];
    const id = shown.id;
    const favorite = { kind: 'area' as const, id };
    const nodes: MenuNode[] = [
      {
        id: 'favorite',
        label: t(favorites.pinned(favorite) ? 'favorites.remove' : 'favorites.add'),
        icon: PhPushPin,
        run: () => favorites.toggle(favorite),
      },
      { id: 'new-sub', label: t('nav.newSubArea'), icon: PhStack, run: () => overlays.openCreateArea(id) },
      {
        id: 'new-project',
        label: t('nav.newProject'),
        icon: PhFolderSimplePlus,
        run: () => overlays.openCreateProject(id, null),
      },
      { id: 'edit', label: t('editArea.title'), icon: PhPencilSimple, run: () => overlays.openEditArea(id) },
    ];
    nodes.push(...closingNodes('areas', id, shown.name, options.onDelete));
    return nodes;
  });
}

/** The entries of the container's menu, built only when read. */
export function useContainerMenuNodes(
  target: () => ContainerRef,
  options: ContainerMenuOptions,
): ComputedRef<MenuNode[]> {
  const project = useProjectMenuNodes(() => {
    const shown = target();
    return shown.kind === 'project' ? shown.container : null;
  }, options);
  const area = useAreaMenuNodes(() => {
    const shown = target();
    return shown.kind === 'area' ? shown.container : null;
  }, options);
  return computed(() => (target().kind === 'project' ? project.value : area.value));
}
