/** The page's account port: what the core reaches of the session, file URLs, log and usage. */
import { noAccountPort, type AccountPort, type AccountSessionView, type FileUrlClients } from '@core';
import { readonly } from 'vue';
import { debugLog } from './diagnostics/debugLog';
import type { Session } from './session/session';
import { HttpAssetTransport, HttpAttachmentTransport } from './transport/fileUrlTransports';

/** File URL clients over the session: the own account without a scope, a mirror with its id. */
export function fileUrlClientsFor(session: Session): FileUrlClients {
  if (session.apiBase === '') return noAccountPort().fileUrlClients;
  const options = () => ({
    baseUrl: session.apiBase,
    fetch: session.sessionFetch,
    getCsrfToken: session.getCsrfToken,
    csrfHeader: session.getCsrfHeader(),
  });
  return {
    attachments: (scopeId) => new HttpAttachmentTransport({ ...options(), scopeId: scopeId ?? null }),
    assets: () => new HttpAssetTransport(options()),
  };
}

export interface AccountPortParts {
  session: () => Session;
  trackUsage: AccountPort['trackUsage'];
}

/** A port over a session made on first use, so importing this folder sends nothing. */
export function createAccountPort(parts: AccountPortParts): AccountPort {
  let view: AccountSessionView | null = null;
  return {
    apiBase: () => parts.session().apiBase,
    sessionFetch: (input, init) => parts.session().sessionFetch(input, init),
    csrf: () => ({ header: parts.session().getCsrfHeader(), token: parts.session().getCsrfToken() }),
    get session() {
      view ??= readonly(parts.session().state);
      return view;
    },
    get fileUrlClients() {
      return fileUrlClientsFor(parts.session());
    },
    debugLog,
    trackUsage: parts.trackUsage,
  };
}
