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
export { default as ContainerIcon } from './containers/ContainerIcon.vue';
export { useContainerIconUrl, createIconUrl } from './containers/useContainerIconUrl';
export type { ContainerIconOwner, IconBlobLoader, IconUrl } from './containers/useContainerIconUrl';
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
// The row, the list and the screens draw editing's controls, and editing draws this folder's container
// marks: they load on first use, so neither folder's surface needs the other's while it loads.
export const ItemRow = defineAsyncComponent(() => import('./row/ItemRow.vue'));
export const ItemList = defineAsyncComponent(() => import('./itemList/ItemList.vue'));
export const loadInboxScreen = () => import('./screens/InboxScreen.vue');
export const loadProjectScreen = () => import('./screens/ProjectScreen.vue');
export const loadAreaScreen = () => import('./screens/AreaScreen.vue');
export const ContainerDialogs = defineAsyncComponent(() => import('./containers/ContainerDialogs.vue'));
export const ContainerMenu = defineAsyncComponent(() => import('./containers/ContainerMenu.vue'));
export const ContainerContextMenu = defineAsyncComponent(
  () => import('./containers/ContainerContextMenu.vue'),
);
export const ContainerRow = defineAsyncComponent(() => import('./containers/ContainerRow.vue'));
export const loadTrashScreen = () => import('./screens/trash/TrashScreen.vue');
export const loadAssignmentsScreen = () => import('./screens/assignments/AssignmentsScreen.vue');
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
  useContainerRowDrag,
  useContainerDropTarget,
} from './containers/dropTargets';
export type { DropZone, ContainerDropTarget, ContainerRowDrag } from './containers/dropTargets';
export { containerRef } from './containers/containerKind';
export type { ContainerKind, ContainerRef } from './containers/containerKind';
export type { DropEdge, RowDrop } from './dnd/dropRules';
export const loadSharedScreen = () => import('./screens/shared/SharedScreen.vue');
