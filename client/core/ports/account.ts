/**
 * The account service as the core sees it: the API base, the session's fetch and CSRF token, a
 * read-only view of the session, the file URL clients, the debug log and usage counting. The
 * account folder installs the page's port when it loads; until then (and in builds without a
 * server) the port answers as a page that has no account service.
 */
import type { AssetUrlTransport, AttachmentUrlTransport } from './fileUrls';

export type SessionStatus = 'unknown' | 'anonymous' | 'authenticated';

export interface AccountWorkspace {
  readonly id: string;
  readonly name: string;
  readonly kind: 'personal' | 'shared' | 'company';
  readonly role: 'owner' | 'admin' | 'member' | 'guest';
  readonly sourceWorkspaceId?: string | null;
}

export interface AccountSessionView {
  readonly status: SessionStatus;
  readonly userId: string | null;
  readonly workspaceId: string | null;
  readonly workspaces: readonly AccountWorkspace[];
  readonly confirmed: boolean;
}

export interface CsrfPair {
  header: string;
  token: string | null;
}

export type AccountLogLevel = 'info' | 'warn' | 'error';

export interface FileUrlClients {
  /** The own account's client without a scope, or the mirrored workspace's with its id. */
  attachments(scopeId?: string): AttachmentUrlTransport;
  assets(): AssetUrlTransport;
}

export interface AccountPort {
  apiBase(): string;
  sessionFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response>;
  csrf(): CsrfPair;
  readonly session: AccountSessionView;
  readonly fileUrlClients: FileUrlClients;
  debugLog(category: string, level: AccountLogLevel, message: string, data?: Record<string, unknown>): void;
  /** Records a usage event; false when it was not taken. Never throws. */
  trackUsage(event: string, properties?: Record<string, unknown>): boolean;
}

export const NO_ACCOUNT_SERVICE = 'No account service is configured';

const noServer = (): Promise<never> => Promise.reject(new Error(NO_ACCOUNT_SERVICE));

const noServerUrls = { uploadUrl: noServer, downloadUrl: noServer };

/** The port of a page without an account service. */
export function noAccountPort(): AccountPort {
  return {
    apiBase: () => '',
    sessionFetch: (input, init) => globalThis.fetch(input, init),
    csrf: () => ({ header: 'x-csrf-token', token: null }),
    session: Object.freeze({
      status: 'unknown',
      userId: null,
      workspaceId: null,
      workspaces: [],
      confirmed: false,
    }),
    fileUrlClients: { attachments: () => noServerUrls, assets: () => noServerUrls },
    debugLog: () => undefined,
    trackUsage: () => false,
  };
}

let installed: AccountPort = noAccountPort();

export function installAccountPort(port: AccountPort): void {
  installed = port;
}

export function accountPort(): AccountPort {
  return installed;
}
