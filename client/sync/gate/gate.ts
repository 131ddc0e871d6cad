/**
 * The rules that put the sign-in gate in front of the app: whether this build needs a sign-in at
 * all, when the gate shows, and when the page's own data may appear (the session has settled).
 * The shell only reads `showGate` and `sessionSettled`; this module alone writes the signed-in
 * marker.
 */
import { currentAccountKey, deviceStorage, accountKeyFor, ANON_ACCOUNT, type AccountKey } from '@core';
import { computed, effectScope, shallowRef, watch, type ComputedRef, type Ref } from 'vue';
import { buildSettings } from '../config';
import { useSession } from '../session/session';
import type { SessionState } from '../session/sessionState';
import { pageTimers, type PageTimers } from './timers';

export const SIGNED_IN_MARKER_KEY = 'corvane.quoma.signed-in-before.v1';
/** Without any answer from the session, the page shows its own data after this long. */
export const SESSION_FALLBACK_MS = 14_000;

export interface AuthRuleInputs {
  production: boolean;
  apiConfigured: boolean;
  policyEnabled: boolean;
}

/** Sign-in is required in a production build with an API base and the policy on. */
export function isAuthRequired(inputs: AuthRuleInputs): boolean {
  return inputs.production && inputs.apiConfigured && inputs.policyEnabled;
}

/** Fixed for the page: true whenever the build has a server. */
export const authRequired: boolean = isAuthRequired({
  production: true,
  apiConfigured: buildSettings.apiBase !== '',
  policyEnabled: true,
});

/** Whether an anonymous session shows the gate on a page opened on `pageKey`. */
export function gateShownFor(state: SessionState, required: boolean, pageKey: AccountKey): boolean {
  return required && state.status === 'anonymous' && (state.confirmed || pageKey === ANON_ACCOUNT);
}

export interface SessionGateOptions {
  state: SessionState;
  authRequired: boolean;
  /** The account key the page opened its database on. */
  pageKey?: () => AccountKey;
  storage?: Storage | null;
  timers?: PageTimers;
}

export interface SessionGate {
  showGate: ComputedRef<boolean>;
  /** The page's own data may show: its session is known, or nobody answered in time. */
  sessionSettled: Readonly<Ref<boolean>>;
  stop(): void;
}

function writeMarker(storage: Storage | null): void {
  try {
    storage?.setItem(SIGNED_IN_MARKER_KEY, '1');
  } catch {
    // The marker is a record only; a refused write changes nothing.
  }
}

export function createSessionGate(options: SessionGateOptions): SessionGate {
  const { state } = options;
  const required = options.authRequired;
  const pageKey = options.pageKey ?? currentAccountKey;
  const storage = options.storage === undefined ? deviceStorage() : options.storage;
  const timers = options.timers ?? pageTimers;
  const sessionSettled = shallowRef(!required && pageKey() === ANON_ACCOUNT);
  const showGate = computed(() => gateShownFor(state, required, pageKey()));

  function follow(): void {
    if (required && state.status === 'anonymous' && state.confirmed) {
      sessionSettled.value = false;
      return;
    }
    if (state.status === 'authenticated') writeMarker(storage);
    if (sessionSettled.value) return;
    const ownSession =
      state.status === 'authenticated' && accountKeyFor(state.userId, state.workspaceId) === pageKey();
    const offlineWithData =
      state.status === 'anonymous' && !state.confirmed && (!required || pageKey() !== ANON_ACCOUNT);
    if (ownSession || offlineWithData) sessionSettled.value = true;
  }

  const scope = effectScope(true);
  scope.run(() => {
    watch(() => [state.status, state.userId, state.workspaceId, state.confirmed], follow, {
      immediate: true,
    });
  });
  const fallback = sessionSettled.value
    ? null
    : timers.set(() => {
        sessionSettled.value = true;
      }, SESSION_FALLBACK_MS);

  return {
    showGate,
    sessionSettled,
    stop() {
      scope.stop();
      if (fallback !== null) timers.clear(fallback);
    },
  };
}

let pageGate: SessionGate | null = null;

/** The page's gate over its session, made on first use and kept for the page's life. */
export function useSessionGate(): SessionGate {
  pageGate ??= createSessionGate({ state: useSession().state, authRequired });
  return pageGate;
}
