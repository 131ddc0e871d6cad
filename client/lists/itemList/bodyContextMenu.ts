/**
 * Where a right-click in a list's body goes: a row opens its own menu, a row's tap layer the bulk
 * menu while the selection is on (both through the list's row menu area), the list's own background
 * the background menu, and anything else inside the body no menu at all.
 */
export interface BodyContextMenuRoute {
  selecting: boolean;
  /** Whether the click landed on the list's own background rather than something inside it. */
  ownBackground: boolean;
  openBackground(): void;
}

export function routeBodyContextMenu(event: MouseEvent, route: BodyContextMenuRoute): void {
  const target = event.target as Element | null;
  if (target?.closest('.row')) return;
  if (route.selecting && target?.closest('[data-select-id]')) return;
  event.stopImmediatePropagation();
  if (!route.ownBackground) return;
  event.preventDefault();
  route.openBackground();
}
