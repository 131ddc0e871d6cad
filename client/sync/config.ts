/**
 * Build settings of the account and sync service, fixed when the client is built from Vite's
 * environment. Addresses lose their trailing slashes here, once, so callers join paths with "/".
 */

/** The loopback service a local build talks to (cmake/Settings.cmake holds the same origin). */
export const DEFAULT_API_BASE = 'https://127.0.0.1:47810';

const EVENTS_PATH = '/api/v1/events/batch';

export interface BuildEnvironment {
  VITE_QUOMA_API_BASE?: string;
  VITE_QUOMA_EVENTS_URL?: string;
  VITE_QUOMA_PRODUCTION_API_BASE?: string;
  VITE_QUOMA_PRODUCTION_WEB_HOST?: string;
  VITE_QUOMA_SITE_URL?: string;
  VITE_QUOMA_SUPPORT_EMAIL?: string;
}

export interface BuildSettings {
  /** Origin and path of the account and sync API; empty means no server features. */
  apiBase: string;
  /** Where anonymous usage events are posted; empty without an API base. */
  eventsUrl: string;
  /** The API base of the deployed edition; empty in every local build. */
  productionApiBase: string;
  /** The web host of the deployed edition; empty in every local build. */
  productionWebHost: string;
  siteUrl: string;
  supportEmail: string;
}

export function withoutTrailingSlashes(address: string): string {
  return address.trim().replace(/\/+$/, '');
}

function originOf(address: string): string {
  try {
    return new URL(address).origin;
  } catch {
    return '';
  }
}

export function readBuildSettings(env: BuildEnvironment): BuildSettings {
  const apiBase = withoutTrailingSlashes(env.VITE_QUOMA_API_BASE ?? DEFAULT_API_BASE);
  const origin = apiBase === '' ? '' : originOf(apiBase);
  const eventsUrl = withoutTrailingSlashes(
    env.VITE_QUOMA_EVENTS_URL ?? (origin === '' ? '' : origin + EVENTS_PATH),
  );
  return {
    apiBase,
    eventsUrl,
    productionApiBase: withoutTrailingSlashes(env.VITE_QUOMA_PRODUCTION_API_BASE ?? ''),
    productionWebHost: (env.VITE_QUOMA_PRODUCTION_WEB_HOST ?? '').trim().toLowerCase(),
    siteUrl: withoutTrailingSlashes(env.VITE_QUOMA_SITE_URL ?? ''),
    supportEmail: (env.VITE_QUOMA_SUPPORT_EMAIL ?? '').trim(),
  };
}

export const buildSettings: BuildSettings = readBuildSettings(import.meta.env as BuildEnvironment);
