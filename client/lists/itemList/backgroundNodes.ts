/** The entries of an item list's right-click menu on its own background. Pure over its callbacks. */
import type { TextFunction } from '@i18n';
import type { MenuNode } from '@ui';
import { type AddContext, commandEntry } from '@shell';

export interface BackgroundNodeSources {
  t: TextFunction;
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

export function backgroundNodes(src: BackgroundNodeSources): MenuNode[] {
  const { t, mac, context } = src;
  const nodes: MenuNode[] = [
    commandEntry('new-item', t, { id: 'add', run: src.add }),
    commandEntry('brain-dump', t, { run: src.brainDump, withKeys: true, mac }),
  ];
  if (src.addHeading)
    nodes.push(
      commandEntry('new-heading', t, { id: 'add-heading', run: src.addHeading, withKeys: true, mac }),
    );
  const projectId = context?.projectId;
  const areaId = context?.areaId;
  if (projectId) {
    nodes.push(
      commandEntry('new-subproject', t, {
        run: () => src.createProject(src.projectArea(projectId), projectId),
      }),
    );
  } else if (areaId) {
    nodes.push(
      commandEntry('new-project-in-area', t, {
        id: 'new-project',
        run: () => src.createProject(areaId, null),
      }),
      commandEntry('new-subarea', t, { run: () => src.createArea(areaId) }),
    );
  }
  nodes.push(
    { id: 'sep-create', separator: true },
    commandEntry('undo', t, { run: src.undo, withKeys: true, mac }),
    commandEntry('redo', t, { run: src.redo, withKeys: true, mac }),
  );
  if (src.hasItems && src.listLayout && src.select && src.selectAll)
    nodes.push(
      commandEntry('select-mode', t, { id: 'select', run: src.select }),
      commandEntry('select-all', t, { id: 'selectAll', run: src.selectAll }),
    );
  return nodes;
}
