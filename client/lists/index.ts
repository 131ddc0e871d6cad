// The public surface of the task lists. Other folders import only this, as '@lists'.
export type { AddContext } from './addContext/addContext';
export { addContextFor, useRouteAddContext } from './addContext/useRouteAddContext';
export type { RouteContextSources } from './addContext/useRouteAddContext';
export { default as MenuNodes } from './menus/MenuNodes.vue';
export { default as BackgroundMenu } from './background/BackgroundMenu.vue';
export {
  useBackgroundMenu,
  placeBackgroundMenu,
  BACKGROUND_MENU_WIDTH,
} from './background/useBackgroundMenu';
export type { BackgroundMenuState } from './background/useBackgroundMenu';
export { registerBackgroundMenuOpener, openBackgroundMenu } from './background/backgroundMenuSlot';
export type { BackgroundMenuOpener } from './background/backgroundMenuSlot';
export { useIsMobile, createIsMobile, MOBILE_QUERY } from './entities/useIsMobile';
export type { IsMobile } from './entities/useIsMobile';
