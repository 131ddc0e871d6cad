/**
 * The identity of the mounted screen: a new path mounts a fresh screen, a change of query alone
 * keeps it, and every settings page shares the one settings screen.
 */
import type { RouteRecordNameGeneric } from 'vue-router';

const SETTINGS_ROUTES: ReadonlySet<unknown> = new Set(['settings', 'settings-section']);

export function screenKey(route: { name?: RouteRecordNameGeneric | null; path: string }): string {
  return SETTINGS_ROUTES.has(route.name) ? 'settings' : route.path;
}
