// The shell's public surface. Other folders import only this, as '@shell' (the UI kit as '@ui').
export { createAppRouter } from './router/createAppRouter';
export type { AppRouterOptions } from './router/createAppRouter';
export { ROUTE_TITLE_KEYS } from './router/routes';
export type { RouteName, ScreenName, ScreenTable } from './router/routes';
export {
  SIMPLE_NAV_KINDS,
  navTargetPath,
  navTargetOfRoute,
  useNavigation,
  homePath,
  isNarrowWindow,
  canGoBack,
} from './router/navigation';
export type { NavTarget, NavKind, SimpleNavKind, Navigation } from './router/navigation';
export { dayTitle } from './router/dayTitle';
export { routeLabel, useWindowTitle, pageTitleSources } from './router/windowTitle';
export { useScrollMemory } from './router/scrollMemory';
export {
  DEEP_LINK_SCHEMES,
  DEEP_LINK_HOSTS,
  DEEP_LINK_PATHS,
  routeFromDeepLink,
} from './deeplinks/deepLinkRules';
export { installDeepLinkRouter } from './deeplinks/installDeepLinkRouter';
export { useOverlays } from './overlays/useOverlays';
export type { Overlays, BrainDumpSeed, ShareRootContext } from './overlays/useOverlays';
export { showToast, useToast } from './toast/toasts';
export type { ToastMessage, ToastAction } from './toast/toasts';
export { default as ToastHost } from './toast/ToastHost.vue';
export { default as ConfirmHost } from './dialogs/ConfirmHost.vue';
