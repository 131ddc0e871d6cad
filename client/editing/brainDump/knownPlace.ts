/** Where a brain-dump line may go once projects or areas have gone since it was written. */
import { INBOX_PLACE } from '../capture/captureTypes';
import type { CapturePlace } from '@shell';

export interface PlaceStores {
  hasProject(id: string): boolean;
  hasArea(id: string): boolean;
}

/**
 * The place itself while its project and area exist here, else the Inbox: a draft kept from
 * before a deletion, or from another account, must never file items into a container no list
 * shows.
 */
export function knownPlace(place: CapturePlace, stores: PlaceStores): CapturePlace {
  const projectGone = place.projectId !== null && !stores.hasProject(place.projectId);
  const areaGone = place.areaId !== null && !stores.hasArea(place.areaId);
  return projectGone || areaGone ? { ...INBOX_PLACE } : place;
}
