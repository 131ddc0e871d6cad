/** The entries of an item list's right-click menu on its own background. Pure over its callbacks. */
import {
  PhArrowArcLeft,
  PhArrowArcRight,
  PhBrain,
  PhCheckSquare,
  PhFolderSimplePlus,
  PhListChecks,
  PhPlus,
  PhSquaresFour,
  PhTextH,
} from '@phosphor-icons/vue';
import type { MenuNode } from '@ui';
import type { AddContext } from '@shell';

export interface BackgroundNodeSources {
  t: (key: 'common.addTask' | BackgroundKey) => string;
  mac: boolean;
  context: AddContext | undefined;
  /** The area of the context's project, when it names one. */
  projectArea: (projectId: string) => string | null;
  hasItems: boolean;
  listLayout: boolean;
  add(): void;
  brainDump(): void;
  addHeading?: () => void;
  createProject(areaId: string | null, parentId: string | null): void;
  createArea(parentId: string | null): void;
  undo(): void;
  redo(): void;
  /** Absent until the list offers selection. */
  select?: () => void;
  selectAll?: () => void;
}

type BackgroundKey =
  | 'brainDump.open'
  | 'project.addHeading'
  | 'bgMenu.newSubproject'
  | 'bgMenu.newProject'
  | 'bgMenu.newSubarea'
  | 'shortcuts.undo'
  | 'shortcuts.redo'
  | 'common.select'
  | 'common.selectAll';

export function backgroundNodes(src: BackgroundNodeSources): MenuNode[] {
  const { t, mac, context } = src;
  const nodes: MenuNode[] = [
    { id: 'add', label: t('common.addTask'), icon: PhPlus, run: src.add },
    {
      id: 'brain-dump',
      label: t('brainDump.open'),
      icon: PhBrain,
      shortcut: mac ? '⇧N' : 'Shift+N',
      run: src.brainDump,
    },
  ];
  if (src.addHeading)
    nodes.push({
      id: 'add-heading',
      label: t('project.addHeading'),
      icon: PhTextH,
      shortcut: 'H',
      run: src.addHeading,
    });
  const projectId = context?.projectId;
  const areaId = context?.areaId;
  if (projectId) {
    nodes.push({
      id: 'new-subproject',
      label: t('bgMenu.newSubproject'),
      icon: PhFolderSimplePlus,
      run: () => src.createProject(src.projectArea(projectId), projectId),
    });
  } else if (areaId) {
    nodes.push(
      {
        id: 'new-project',
        label: t('bgMenu.newProject'),
        icon: PhFolderSimplePlus,
        run: () => src.createProject(areaId, null),
      },
      {
        id: 'new-subarea',
        label: t('bgMenu.newSubarea'),
        icon: PhSquaresFour,
        run: () => src.createArea(areaId),
      },
    );
  }
  nodes.push(
    { id: 'sep-create', separator: true },
    {
      id: 'undo',
      label: t('shortcuts.undo'),
      icon: PhArrowArcLeft,
      shortcut: mac ? '⌘Z' : 'Ctrl+Z',
      run: src.undo,
    },
    {
      id: 'redo',
      label: t('shortcuts.redo'),
      icon: PhArrowArcRight,
      shortcut: mac ? '⇧⌘Z' : 'Ctrl+Shift+Z',
      run: src.redo,
    },
  );
  if (src.hasItems && src.listLayout && src.select && src.selectAll)
    nodes.push(
      { id: 'select', label: t('common.select'), icon: PhListChecks, run: src.select },
      { id: 'selectAll', label: t('common.selectAll'), icon: PhCheckSquare, run: src.selectAll },
    );
  return nodes;
}
