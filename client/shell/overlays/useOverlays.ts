/**
 * The page's one overlay state: any screen, key, menu or deep link asks for Quick Add, the palette,
 * the brain dump, shortcut help, the area and project dialogs, the share dialog or focus mode here,
 * and the root component mounts each overlay once and binds it to these fields.
 */
import { reactive } from 'vue';
import type { Item } from '@core';
import { trackUsage } from '@sync';
import type { AddContext, CapturePlace, CaptureWhen } from '../addContext/addContext';

export interface BrainDumpSeed {
  lines: string[];
  place?: CapturePlace;
  when?: CaptureWhen | null;
}

export interface ShareRootContext {
  table: 'projects' | 'areas';
  id: string;
  name: string;
}

export interface FocusState {
  open: boolean;
  queue: Item[];
  startId?: string;
}

export interface OverlayFields {
  quickAddOpen: boolean;
  quickAddContext: AddContext;
  commandOpen: boolean;
  brainDumpOpen: boolean;
  brainDumpSeed: BrainDumpSeed | null;
  shortcutsOpen: boolean;
  shareRootCtx: ShareRootContext | null;
  editAreaId: string | null;
  createAreaCtx: { parentId: string | null } | null;
  editProjectId: string | null;
  createProjectCtx: { areaId: string | null; parentId: string | null } | null;
  focus: FocusState;
}

export interface OverlayOperations {
  openQuickAdd(context?: AddContext): void;
  openCommand(): void;
  openBrainDump(seed?: BrainDumpSeed): void;
  openShortcuts(): void;
  openShareRoot(context: ShareRootContext): void;
  openEditArea(areaId: string): void;
  openEditProject(projectId: string): void;
  openCreateArea(parentId?: string | null): void;
  openCreateProject(areaId?: string | null, parentId?: string | null): void;
  openFocus(items: readonly Item[], startId?: string): void;
}

export type Overlays = OverlayFields & OverlayOperations;

export type UsageRecorder = (event: string, properties: Record<string, unknown>) => unknown;

export function createOverlays(recordUsage: UsageRecorder): Overlays {
  const state: Overlays = reactive({
    quickAddOpen: false,
    quickAddContext: {},
    commandOpen: false,
    brainDumpOpen: false,
    brainDumpSeed: null,
    shortcutsOpen: false,
    shareRootCtx: null,
    editAreaId: null,
    createAreaCtx: null,
    editProjectId: null,
    createProjectCtx: null,
    focus: { open: false, queue: [] },
    openQuickAdd(context: AddContext = {}) {
      state.quickAddContext = context;
      state.quickAddOpen = true;
    },
    openCommand() {
      state.commandOpen = true;
    },
    openBrainDump(seed?: BrainDumpSeed) {
      state.brainDumpSeed = seed ?? null;
      state.brainDumpOpen = true;
    },
    openShortcuts() {
      state.shortcutsOpen = true;
    },
    openShareRoot(context: ShareRootContext) {
      state.shareRootCtx = context;
    },
    openEditArea(areaId: string) {
      state.editAreaId = areaId;
    },
    openEditProject(projectId: string) {
      state.editProjectId = projectId;
    },
    openCreateArea(parentId: string | null = null) {
      state.createAreaCtx = { parentId };
    },
    openCreateProject(areaId: string | null = null, parentId: string | null = null) {
      state.createProjectCtx = { areaId, parentId };
    },
    openFocus(items: readonly Item[], startId?: string) {
      if (items.length === 0) return;
      state.focus = { open: true, queue: [...items], ...(startId === undefined ? {} : { startId }) };
      recordUsage('feature_used', { feature: 'focus' });
    },
  }) as Overlays;
  return state;
}

let pageOverlays: Overlays | null = null;

/** The page's overlay state, created on first use. */
export function useOverlays(): Overlays {
  pageOverlays ??= createOverlays((event, properties) => trackUsage(event, properties));
  return pageOverlays;
}
