/**
 * Which URLs from outside the window (reminder clicks, a second start, the capture shortcut) open a
 * place in the client, and the in-app path each one opens.
 */

export const DEEP_LINK_SCHEMES = ['corvane-quoma:', 'corvane-quoma-debug:'] as const;

const DEFAULT_DEEP_LINK_HOSTS = 'quoma.corvane.ru,quoma.corvane.app';

/** The web app's host names, one per edition: a build setting, never the page's own origin. */
export function parseDeepLinkHosts(setting: string | undefined): string[] {
  return (setting ?? DEFAULT_DEEP_LINK_HOSTS)
    .split(',')
    .map((host) => host.trim().toLowerCase())
    .filter((host) => host.length > 0);
}

export const DEEP_LINK_HOSTS: readonly string[] = Object.freeze(
  parseDeepLinkHosts(import.meta.env.VITE_QUOMA_DEEP_LINK_HOSTS as string | undefined),
);

const ID = '[A-Za-z0-9_-]+';
const SCOPE_ID = '[A-Za-z0-9_:-]+';

export const DEEP_LINK_PATHS: readonly RegExp[] = Object.freeze(
  [
    '/',
    '/capture',
    '/today',
    '/upcoming',
    '/home',
    '/inbox',
    '/anytime',
    '/someday',
    '/ideas',
    '/logbook',
    '/trash',
    `/settings(?:/${ID})?`,
    `/item/${ID}`,
    `/project/${ID}`,
    `/area/${ID}`,
    `/shared/${SCOPE_ID}(?:/item/${ID})?`,
    `/join/${ID}`,
    '/assignments',
    '/workspace',
  ].map((pattern) => new RegExp(`^${pattern}$`)),
);

function parseUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

function inAppPath(url: URL, hosts: readonly string[]): string | null {
  if ((DEEP_LINK_SCHEMES as readonly string[]).includes(url.protocol)) {
    return '/' + [url.host, url.pathname.replace(/^\//, '')].filter((part) => part.length > 0).join('/');
  }
  if (url.protocol === 'https:' && hosts.includes(url.hostname.toLowerCase())) return url.pathname;
  return null;
}

/** The in-app path (with the link's query) a URL opens, or null when the URL is refused. */
export function routeFromDeepLink(text: string, hosts: readonly string[] = DEEP_LINK_HOSTS): string | null {
  const url = parseUrl(text);
  if (!url) return null;
  const raw = inAppPath(url, hosts);
  if (raw === null) return null;
  const path = raw.replace(/\/+$/, '') || '/';
  if (!DEEP_LINK_PATHS.some((pattern) => pattern.test(path))) return null;
  return path + url.search;
}
