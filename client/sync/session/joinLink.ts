/**
 * The address of a join link that other people can open. The window's own origin is private to
 * this device, so the link uses the web edition's public host when the build names one and the
 * application's URL scheme otherwise; the deep-link router accepts both.
 */
import { buildSettings } from '../config';

export const JOIN_LINK_SCHEME = 'corvane-quoma://join/';

export function joinLinkFor(token: string, webHost: string = buildSettings.productionWebHost): string {
  const path = encodeURIComponent(token);
  return webHost === '' ? JOIN_LINK_SCHEME + path : `https://${webHost}/join/${path}`;
}
