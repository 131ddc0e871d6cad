// The public surface of the task lists. Other folders import only this, as '@lists'.
import { defineAsyncComponent } from 'vue';
export { useRouteAddContext } from './addContext/useRouteAddContext';
export { useHeadingDraftRequest, useProjectNoteRequest } from './project/requests';
export type { HeadingDraftRequest, ProjectNoteRequest } from './project/requests';
export { default as BackgroundMenu } from './background/BackgroundMenu.vue';
export {
  useBackgroundMenu,
  placeBackgroundMenu,
  BACKGROUND_MENU_WIDTH,
} from './background/useBackgroundMenu';
export type { BackgroundMenuState } from './background/useBackgroundMenu';
export { registerBackgroundMenuOpener, openBackgroundMenu } from './background/backgroundMenuSlot';
export type { BackgroundMenuOpener } from './background/backgroundMenuSlot';
export { default as EntityIcon } from './entities/EntityIcon.vue';
export { useEntityIconUrl, createIconUrl } from './entities/useEntityIconUrl';
export type { EntityIconOwner, IconBlobLoader, IconUrl } from './entities/useEntityIconUrl';
export { default as ProjectMark } from './toolbar/ProjectMark.vue';
export { useItemActionSheet } from './row/useItemActionSheet';
export { default as SwipeRow } from './row/SwipeRow.vue';
export { default as DraggableRow } from './row/DraggableRow.vue';
export { useDragSource } from './dnd/useDragSource';
export type { DragSourceOptions } from './dnd/useDragSource';
export { rowAccepts, rowDragPayload, withNearerEdge, nearerEdgeOf } from './dnd/rowDrag';
export type { ItemActionSheetState } from './row/useItemActionSheet';
export { itemDragDataOf } from './dnd/itemDragData';
export { useElementRegistration } from './dnd/useElementRegistration';
export type {
  ItemDragData,
  ItemDragPayload,
  CardDragPayload,
  ProjectDragPayload,
  AreaDragPayload,
} from './dnd/itemDragData';
// The row, the list and the screens draw editing's controls, and editing draws this folder's entity
// marks: they load on first use, so neither folder's surface needs the other's while it loads.
export const ItemRow = defineAsyncComponent(() => import('./row/ItemRow.vue'));
export const ItemList = defineAsyncComponent(() => import('./itemList/ItemList.vue'));
export const loadInboxScreen = () => import('./screens/InboxScreen.vue');
export const loadProjectScreen = () => import('./screens/ProjectScreen.vue');
export const loadAreaScreen = () => import('./screens/AreaScreen.vue');
export const EntityDialogs = defineAsyncComponent(() => import('./entities/EntityDialogs.vue'));
export const ProjectMenu = defineAsyncComponent(() => import('./entities/ProjectMenu.vue'));
export const AreaMenu = defineAsyncComponent(() => import('./entities/AreaMenu.vue'));
export const ProjectContextMenu = defineAsyncComponent(() => import('./entities/ProjectContextMenu.vue'));
export const AreaContextMenu = defineAsyncComponent(() => import('./entities/AreaContextMenu.vue'));
export const EntityListRow = defineAsyncComponent(() => import('./entities/EntityListRow.vue'));
export const loadTrashScreen = () => import('./screens/trash/TrashScreen.vue');
export const loadTodayScreen = () => import('./screens/today/TodayScreen.vue');
export const loadUpcomingScreen = () => import('./screens/upcoming/UpcomingScreen.vue');
export const loadAnytimeScreen = () => import('./screens/AnytimeScreen.vue');
export const loadSomedayScreen = () => import('./screens/SomedayScreen.vue');
export const loadTagScreen = () => import('./screens/TagScreen.vue');
export const loadLogbookScreen = () => import('./screens/LogbookScreen.vue');
export const loadMobileHome = () => import('./screens/home/MobileHome.vue');
export const FocusModeHost = defineAsyncComponent(() => import('./focus/FocusModeHost.vue'));
export const ViewToolbar = defineAsyncComponent(() => import('./toolbar/ViewToolbar.vue'));
export { homeReorder, homeRowGroup } from './screens/home/homeReorder';
export type {
  HomeDropEdge,
  HomeReorderCall,
  HomeReorderSources,
  HomeRowKind,
  HomeRowRef,
} from './screens/home/homeReorder';
export { default as SectionDrop } from './itemList/SectionDrop.vue';
export { useRowHighlight } from './row/useRowHighlight';
export { useListView } from './listView/useListView';
export { viewOptions } from './listView/defaults';
export type { ListViewState, ListViewCaps, DisplayProp } from './listView/types';
export { itemListOps } from './selection/itemListOps';
export type { Selection, SelectionOptions } from './selection/useSelection';
export type { BulkDestination } from './selection/bulkActions';
export const BulkBar = defineAsyncComponent(() => import('./selection/BulkBar.vue'));
export const BulkMenuContent = defineAsyncComponent(() => import('./selection/BulkMenuContent.vue'));
export const SchedulePopup = defineAsyncComponent(() => import('./selection/SchedulePopup.vue'));
export type { ItemListOps, ListWriteOptions } from './selection/itemListOps';
export { applyRowDrop, applySectionDrop, keyboardDrop, dropNeighbours } from './dnd/dropRules';
export {
  zoneOf,
  dropNeighbourKeys,
  useEntityRowDrag,
  useProjectDropTarget,
  useAreaDropTarget,
} from './entities/dropTargets';
export type { DropZone, EntityDropTarget, EntityRowDrag } from './entities/dropTargets';
export type { DropEdge, RowDrop } from './dnd/dropRules';
