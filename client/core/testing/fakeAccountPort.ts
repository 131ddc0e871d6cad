import { reactive } from 'vue';
import {
  type AccountPort,
  type AccountSessionView,
  type AccountWorkspace,
  installAccountPort,
  noAccountPort,
} from '../ports/account';

type Writable<T> = { -readonly [K in keyof T]: T[K] };

export interface FakeAccountPort {
  readonly port: AccountPort;
  /** The session view; tests change it and readers see the change. */
  readonly session: Writable<Omit<AccountSessionView, 'workspaces'>> & { workspaces: AccountWorkspace[] };
  readonly usage: { event: string; properties?: Record<string, unknown> }[];
  readonly debug: { category: string; level: string; message: string }[];
  apiBase: string;
  csrfToken: string | null;
  fetch: (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
}

/**
 * An account port over a reactive session view, installed as the page's port.
 * Signed in as "u1" with a personal workspace that is also the current one,
 * unless the given session says otherwise.
 */
export function installFakeAccountPort(view: Partial<AccountSessionView> = {}): FakeAccountPort {
  const personal: AccountWorkspace = { id: 'personal:u1', name: 'Me', kind: 'personal', role: 'owner' };
  const session: FakeAccountPort['session'] = reactive({
    status: 'authenticated' as AccountSessionView['status'],
    userId: 'u1' as string | null,
    workspaceId: personal.id as string | null,
    confirmed: true,
    ...view,
    workspaces: view.workspaces ? [...view.workspaces] : [personal],
  });
  const fake: FakeAccountPort = {
    session,
    usage: [],
    debug: [],
    apiBase: 'http://127.0.0.1:9',
    csrfToken: 'csrf-token',
    fetch: () => Promise.reject(new TypeError('fetch failed')),
    port: {
      ...noAccountPort(),
      apiBase: () => fake.apiBase,
      sessionFetch: (input, init) => fake.fetch(input, init),
      csrf: () => ({ header: 'x-csrf-token', token: fake.csrfToken }),
      session,
      debugLog: (category, level, message) => {
        fake.debug.push({ category, level, message });
      },
      trackUsage: (event, properties) => {
        fake.usage.push({ event, properties });
        return true;
      },
    },
  };
  installAccountPort(fake.port);
  return fake;
}
