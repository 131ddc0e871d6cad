/**
 * The page's session: the signed-in state, the sign-in by e-mail code, sign-out and the account
 * calls under the API base. Calls never throw to their callers (sign-out apart): they answer
 * true or false, and failures leave the state as the rules below say.
 */
import { deviceStorage, personalWorkspaceId } from '@core';
import { reactive, shallowRef, type ShallowRef } from 'vue';
import { buildSettings } from '../config';
import { debugLog as pageDebugLog, type DebugLog } from '../diagnostics/debugLog';
import {
  createFavoriteStore,
  pageFavoriteStore,
  persistFavorites,
  type FavoriteRef,
  type FavoriteStore,
} from '../prefs/favorites';
import { createWorkMountStore, pageWorkMountStore, type WorkMountStore } from '../prefs/workMounts';
import {
  authorizationFor,
  createNativeSessions,
  nativeSessionsOfPage,
  plainFetch,
  type FetchFunction,
  type NativeSessions,
} from './nativeSession';
import {
  DEFAULT_CSRF_HEADER,
  isWorkspaceId,
  isWorkspaceRecord,
  linkOrNull,
  startState,
  textOrNull,
  type SessionState,
  type Workspace,
} from './sessionState';
import { createWorkspaceApi, type WorkspaceApi } from './workspaceApi';
import { createSignOutHooks, type SignOutHook, type SignOutHooks } from './signOutHooks';
import { timeoutSignal } from '../transport/timeoutSignal';

/** The session request answers before the sign-in gate gives up waiting. */
export const REFRESH_TIMEOUT_MS = 10_000;
export const ACCOUNT_TIMEOUT_MS = 20_000;
export const RETRY_FIRST_MS = 5_000;
export const RETRY_MAX_MS = 300_000;
export const CONSENT_PAGE_PATH = '/legal/data-processing-consent';

export type VerifyError = 'code' | 'service' | 'age' | 'birthDate' | 'storage';

export interface ConsentRequest {
  consentUrl: string;
  consentVersion: string;
}

export interface VerifyExtra {
  consentVersion?: string;
  country?: string;
  birthDate?: string;
}

export interface ProfileChanges {
  fullName?: string | null;
  gender?: 'female' | 'male' | null;
}

export interface FeedbackReport {
  type: 'feedback' | 'bug' | 'idea';
  message: string;
  email?: string;
  attachments?: File[];
}

/** What the page tells about itself in feedback and the time zone it reports. */
export interface SessionEnvironment {
  timeZone(): string | undefined;
  language(): string | undefined;
  userAgent(): string | undefined;
  screen(): { width: number; height: number; ratio: number } | undefined;
}

export interface CreateSessionOptions {
  apiBase: string;
  /** The plain fetch; the session's own requests go through the native holder over it. */
  fetch?: FetchFunction;
  /** The page's local storage: installation flag, favourites and work mounts. */
  storage?: Storage | null;
  now?: () => number;
  /** The desktop token holder; default a fresh one over `fetch` and `storage`. */
  native?: NativeSessions;
  favorites?: FavoriteStore;
  workMounts?: WorkMountStore;
  log?: DebugLog['debugLog'];
  siteUrl?: string;
  environment?: Partial<SessionEnvironment>;
  /** Delays of the retry while the service has not answered; null turns it off. */
  retry?: { firstMs: number; maxMs: number } | null;
  /** The sign-out hooks; default a set of this session's own. */
  hooks?: SignOutHooks;
  /** The sign-in outcome values; default this session's own. */
  outcomes?: SignInOutcomes;
}

export interface SignInOutcomes {
  consentRequired: ShallowRef<ConsentRequest | null>;
  verifyError: ShallowRef<VerifyError | null>;
  minimumAge: ShallowRef<number | null>;
}

export function createSignInOutcomes(): SignInOutcomes {
  return { consentRequired: shallowRef(null), verifyError: shallowRef(null), minimumAge: shallowRef(null) };
}

export interface Session extends WorkspaceApi {
  readonly state: SessionState;
  readonly consentRequired: ShallowRef<ConsentRequest | null>;
  readonly verifyError: ShallowRef<VerifyError | null>;
  readonly minimumAge: ShallowRef<number | null>;
  readonly apiBase: string;
  readonly native: NativeSessions;
  sessionFetch: FetchFunction;
  refresh(): Promise<void>;
  requestCode(email: string): Promise<boolean>;
  verifyCode(email: string, code: string, extra?: VerifyExtra): Promise<boolean>;
  signOut(): Promise<void>;
  updateProfile(changes: ProfileChanges): Promise<boolean>;
  uploadAvatar(image: Blob): Promise<boolean>;
  removeAvatar(): Promise<boolean>;
  submitFeedback(report: FeedbackReport): Promise<boolean>;
  saveWorkMounts(ids: readonly string[]): Promise<boolean>;
  saveFavorites(refs: readonly FavoriteRef[]): Promise<boolean>;
  reportTimeZone(): Promise<void>;
  forceAnonymous(): void;
  getCsrfToken(): string | null;
  getCsrfHeader(): string;
  onBeforeSignOut(hook: SignOutHook): () => void;
  runSignOutHooks(): Promise<void>;
  /** Whether the last applied answer carried a workspace list. */
  lastAnswerListedWorkspaces(): boolean;
  /** Stops the refresh retry. */
  dispose(): void;
}

type Answer = Record<string, unknown>;

interface CallOptions {
  method?: string;
  json?: unknown;
  body?: BodyInit;
  headers?: Record<string, string>;
  /** A write needs the CSRF token; without one nothing is sent. */
  write?: boolean;
  timeoutMs?: number;
}

function pageEnvironment(): SessionEnvironment {
  const scope = globalThis as {
    navigator?: { language?: string; userAgent?: string };
    screen?: { width: number; height: number };
    devicePixelRatio?: number;
  };
  return {
    timeZone: () => Intl.DateTimeFormat().resolvedOptions().timeZone,
    language: () => scope.navigator?.language,
    userAgent: () => scope.navigator?.userAgent,
    screen: () =>
      scope.screen === undefined
        ? undefined
        : { width: scope.screen.width, height: scope.screen.height, ratio: scope.devicePixelRatio ?? 1 },
  };
}

function isRecord(value: unknown): value is Answer {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function carriesSession(answer: unknown): answer is Answer {
  return (
    isRecord(answer) && answer.loggedIn === true && typeof answer.userId === 'string' && answer.userId !== ''
  );
}

async function readJson(response: Response): Promise<unknown> {
  try {
    return (await response.json()) as unknown;
  } catch {
    return undefined;
  }
}

export function createSession(options: CreateSessionOptions): Session {
  const apiBase = options.apiBase;
  const plain = options.fetch ?? plainFetch;
  const storage = options.storage === undefined ? deviceStorage() : options.storage;
  const native =
    options.native ?? createNativeSessions({ apiBase, storage, request: plain, now: options.now });
  const favorites = options.favorites ?? createFavoriteStore(() => storage);
  const workMounts = options.workMounts ?? createWorkMountStore(() => storage);
  const log = options.log ?? (() => undefined);
  const environment = { ...pageEnvironment(), ...options.environment };
  const retry =
    options.retry === undefined ? { firstMs: RETRY_FIRST_MS, maxMs: RETRY_MAX_MS } : options.retry;
  const siteUrl = options.siteUrl ?? '';
  const hooks = options.hooks ?? createSignOutHooks();

  const state = reactive<SessionState>(startState());
  const { consentRequired, verifyError, minimumAge } = options.outcomes ?? createSignInOutcomes();
  let generation = 0;
  let listedWorkspaces = false;
  let reportedZone: string | null = null;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let retryDelay = retry?.firstMs ?? 0;
  const sessionFetch: FetchFunction = (input, init) => native.nativeFetch(input, init);

  async function call(path: string, call: CallOptions = {}): Promise<Response | null> {
    if (apiBase === '') return null;
    const headers: Record<string, string> = { ...call.headers };
    if (call.write) {
      if (state.csrfToken === null || state.csrfToken === '') return null;
      headers[state.csrfHeader] = state.csrfToken;
    }
    let body = call.body;
    if (call.json !== undefined) {
      headers['Content-Type'] = 'application/json';
      body = JSON.stringify(call.json);
    }
    try {
      return await sessionFetch(apiBase + path, {
        method: call.method ?? 'GET',
        credentials: 'include',
        headers,
        body,
        signal: timeoutSignal(call.timeoutMs ?? ACCOUNT_TIMEOUT_MS),
      });
    } catch {
      return null;
    }
  }

  function workspacesOf(value: unknown): Workspace[] {
    if (!Array.isArray(value)) return [];
    const kept = value.filter(isWorkspaceRecord);
    if (kept.length < value.length) {
      log('sync', 'warn', 'Dropped workspaces with unusable ids', { dropped: value.length - kept.length });
    }
    return kept;
  }

  function applySession(answer: Answer, switchingWorkspace = false): void {
    const userId = textOrNull(answer.userId);
    const sentWorkspace = answer.workspaceId;
    state.status = 'authenticated';
    state.userId = userId;
    if (isWorkspaceId(sentWorkspace)) state.workspaceId = sentWorkspace;
    else {
      if (typeof sentWorkspace === 'string' && sentWorkspace !== '') {
        log('sync', 'warn', 'Ignored an unusable workspace id in the session answer');
      }
      state.workspaceId = userId === null ? null : personalWorkspaceId(userId);
    }
    state.workspaces = workspacesOf(answer.workspaces);
    state.activeWorkspace = isWorkspaceRecord(answer.activeWorkspace) ? answer.activeWorkspace : null;
    const quota = answer.storageQuotaBytes;
    state.storageQuotaBytes = typeof quota === 'number' && Number.isSafeInteger(quota) ? quota : null;
    state.displayName = textOrNull(answer.displayName);
    state.email = textOrNull(answer.email);
    state.gender = answer.gender === 'female' || answer.gender === 'male' ? answer.gender : null;
    state.avatarUrl = linkOrNull(answer.avatarUrl);
    state.accountsProfileUrl = linkOrNull(answer.accountsProfileUrl);
    state.accountClosureUrl = linkOrNull(answer.accountClosureUrl);
    state.csrfToken = textOrNull(answer.csrfToken);
    if (typeof answer.csrfHeader === 'string' && answer.csrfHeader !== '')
      state.csrfHeader = answer.csrfHeader;
    state.usageRecords = answer.usageRecords === 'account' ? 'account' : 'anonymous';
    state.switchingWorkspace = switchingWorkspace;
    state.confirmed = true;
    listedWorkspaces = Array.isArray(answer.workspaces);
    if (userId !== null && Array.isArray(answer.workMountIds)) {
      workMounts.replaceWorkMounts(
        userId,
        answer.workMountIds.filter((id): id is string => typeof id === 'string'),
      );
    }
    if (userId !== null && Array.isArray(answer.favorites)) {
      const taken = favorites.acceptServiceFavorites(userId, answer.favorites as FavoriteRef[]);
      if (taken.unsaved !== null)
        persistFavorites(favorites, userId, taken.list, taken.unsaved, saveFavorites);
    }
  }

  function setAnonymous(confirmed: boolean): void {
    const header = state.csrfHeader;
    Object.assign(state, startState(), { status: 'anonymous', csrfHeader: header, confirmed });
  }

  function unanswered(): void {
    if (state.status === 'unknown') setAnonymous(false);
  }

  function scheduleRetry(): void {
    if (retry === null) return;
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
    if (state.status !== 'anonymous' || state.confirmed) {
      retryDelay = retry.firstMs;
      return;
    }
    const delay = retryDelay;
    retryDelay = Math.min(retryDelay * 2, retry.maxMs);
    retryTimer = setTimeout(() => {
      retryTimer = null;
      void refresh();
    }, delay);
  }

  async function answerRefresh(started: number): Promise<void> {
    let response: Response;
    try {
      response = await sessionFetch(apiBase + '/auth/session', {
        method: 'GET',
        credentials: 'include',
        signal: timeoutSignal(REFRESH_TIMEOUT_MS),
      });
    } catch {
      return unanswered();
    }
    if (generation !== started) return;
    if (response.status === 401) {
      try {
        await native.clearNativeSession();
      } catch {
        return unanswered();
      }
      return setAnonymous(true);
    }
    if (!response.ok) return unanswered();
    const answer = await readJson(response);
    if (answer === undefined) return unanswered();
    if (generation !== started) return;
    if (carriesSession(answer)) return applySession(answer);
    try {
      await native.clearNativeSession();
    } catch {
      return unanswered();
    }
    setAnonymous(true);
    if (isRecord(answer) && answer.usageRecords === 'account') state.usageRecords = 'account';
  }

  async function refresh(): Promise<void> {
    if (apiBase === '') return setAnonymous(true);
    await answerRefresh(generation);
    scheduleRetry();
  }

  async function revokeIssuedSession(answer: unknown): Promise<void> {
    if (!isRecord(answer) || !isRecord(answer.nativeSession)) return;
    const token = answer.nativeSession.token;
    if (typeof token !== 'string') return;
    const header =
      typeof answer.csrfHeader === 'string' && answer.csrfHeader !== ''
        ? answer.csrfHeader
        : DEFAULT_CSRF_HEADER;
    try {
      await plain(apiBase + '/auth/logout', {
        method: 'POST',
        credentials: 'omit',
        redirect: 'error',
        headers: { Authorization: authorizationFor(token), [header]: textOrNull(answer.csrfToken) ?? '' },
        signal: timeoutSignal(ACCOUNT_TIMEOUT_MS),
      });
    } catch {
      // The issued session expires on the server by itself.
    }
  }

  function readRefusal(status: number, body: unknown): void {
    const error = isRecord(body) ? body.error : undefined;
    const details = isRecord(body) && isRecord(body.details) ? body.details : {};
    if (status === 409 && error === 'consent_required' && isRecord(details.consent)) {
      const consent = details.consent;
      consentRequired.value = {
        consentUrl: linkOrNull(consent.url) ?? (siteUrl === '' ? '' : siteUrl + CONSENT_PAGE_PATH),
        consentVersion: textOrNull(consent.version) ?? '',
      };
    } else if (error === 'age_below_minimum') {
      verifyError.value = 'age';
      const age = details.minimum_age;
      minimumAge.value = typeof age === 'number' && Number.isInteger(age) ? age : null;
    } else if (error === 'birth_date_invalid') {
      verifyError.value = 'birthDate';
    } else if (status >= 500 || status === 404) {
      verifyError.value = 'service';
    } else {
      verifyError.value = 'code';
    }
  }

  async function verifyCode(email: string, code: string, extra: VerifyExtra = {}): Promise<boolean> {
    const started = ++generation;
    verifyError.value = null;
    minimumAge.value = null;
    if (apiBase === '') return false;
    const desktop = native.hasNativeSession();
    const response = await call(desktop ? '/auth/native/otp/verify' : '/auth/otp/verify', {
      method: 'POST',
      json: { email, code, ...extra },
    });
    if (response === null) return false;
    if (!response.ok) {
      readRefusal(response.status, await readJson(response));
      return false;
    }
    consentRequired.value = null;
    const answer = await readJson(response);
    if (answer === undefined) return false;
    if (generation !== started) {
      await revokeIssuedSession(answer);
      return false;
    }
    if (!carriesSession(answer)) return false;
    if (desktop) {
      if (!isRecord(answer.nativeSession)) return false;
      try {
        await native.rememberNativeSession(answer.nativeSession);
      } catch {
        verifyError.value = 'storage';
        await revokeIssuedSession(answer);
        return false;
      }
    }
    applySession(answer);
    return true;
  }

  async function signOut(): Promise<void> {
    await hooks.runSignOutHooks();
    generation += 1;
    let failure: unknown = null;
    if (apiBase !== '') {
      const headers: Record<string, string> = {};
      if (state.csrfToken !== null && state.csrfToken !== '') headers[state.csrfHeader] = state.csrfToken;
      try {
        await sessionFetch(apiBase + '/auth/logout', {
          method: 'POST',
          credentials: 'include',
          headers,
          signal: timeoutSignal(ACCOUNT_TIMEOUT_MS),
        });
      } catch (error) {
        failure = error;
      }
    }
    try {
      await native.clearNativeSession();
    } catch (error) {
      failure ??= error;
    }
    setAnonymous(true);
    if (failure !== null) throw failure;
  }

  /** A write answered by a session record: applied, and true, only when it carries a session. */
  async function sessionWrite(path: string, call_: CallOptions): Promise<boolean> {
    const response = await call(path, { ...call_, write: true });
    if (response === null || !response.ok) return false;
    const answer = await readJson(response);
    if (!carriesSession(answer)) return false;
    applySession(answer);
    return true;
  }

  async function succeeded(path: string, call_: CallOptions): Promise<boolean> {
    const response = await call(path, call_);
    return response !== null && response.ok;
  }

  function systemInfo(): string {
    const lines: string[] = [];
    const screen = environment.screen();
    if (screen === undefined) return '';
    lines.push(`Screen: ${screen.width}×${screen.height} @${screen.ratio}x`);
    const language = environment.language();
    if (language === undefined || language === '') return lines.join('\n');
    lines.push(`Language: ${language}`);
    const agent = environment.userAgent();
    if (agent === undefined || agent === '') return lines.join('\n');
    lines.push(`UA: ${agent}`);
    return lines.join('\n');
  }

  function saveFavorites(refs: readonly FavoriteRef[]): Promise<boolean> {
    return succeeded('/auth/prefs/favorites', { method: 'PUT', json: { favorites: [...refs] }, write: true });
  }

  async function submitFeedback(report: FeedbackReport): Promise<boolean> {
    const locale = environment.language() ?? '';
    const info = systemInfo();
    const files = report.attachments ?? [];
    if (files.length > 0) {
      const form = new FormData();
      form.append('type', report.type);
      form.append('message', report.message);
      if (report.email !== undefined && report.email !== '') form.append('email', report.email);
      form.append('locale', locale);
      form.append('systemInfo', info);
      for (const file of files) form.append('attachments', file, file.name);
      return succeeded('/auth/feedback', { method: 'POST', body: form, write: true });
    }
    const fields = {
      type: report.type,
      message: report.message,
      email: report.email,
      locale,
      systemInfo: info,
    };
    const json = Object.fromEntries(
      Object.entries(fields).filter(([, value]) => value !== undefined && value !== ''),
    );
    return succeeded('/auth/feedback', { method: 'POST', json, write: true });
  }

  async function reportTimeZone(): Promise<void> {
    if (apiBase === '' || state.csrfToken === null || state.csrfToken === '') return;
    let zone: string | undefined;
    try {
      zone = environment.timeZone();
    } catch {
      return;
    }
    if (zone === undefined || zone === '' || zone === reportedZone) return;
    if (await succeeded('/auth/prefs/time-zone', { method: 'PUT', json: { timeZone: zone }, write: true })) {
      reportedZone = zone;
    }
  }

  return {
    state,
    consentRequired,
    verifyError,
    minimumAge,
    apiBase,
    native,
    sessionFetch,
    refresh,
    requestCode: (email) => succeeded('/auth/otp/request', { method: 'POST', json: { email } }),
    verifyCode,
    signOut,
    updateProfile: (changes) => sessionWrite('/auth/profile', { method: 'PATCH', json: changes }),
    uploadAvatar: (image) =>
      sessionWrite('/auth/avatar', { method: 'POST', body: image, headers: { 'Content-Type': image.type } }),
    removeAvatar: () => sessionWrite('/auth/avatar', { method: 'DELETE' }),
    submitFeedback,
    saveWorkMounts: (ids) =>
      succeeded('/auth/prefs/work-mounts', { method: 'PUT', json: { workMountIds: [...ids] }, write: true }),
    saveFavorites,
    reportTimeZone,
    ...createWorkspaceApi({
      apiBase,
      call,
      canWrite: () => state.csrfToken !== null && state.csrfToken !== '',
      carriesSession,
      applySession,
      setSwitching: (on) => {
        state.switchingWorkspace = on;
      },
      refresh,
      replaceWorkspaces: (workspaces) => {
        state.workspaces = workspacesOf(workspaces);
      },
    }),
    forceAnonymous: () => setAnonymous(true),
    getCsrfToken: () => state.csrfToken,
    getCsrfHeader: () => state.csrfHeader,
    onBeforeSignOut: hooks.onBeforeSignOut,
    runSignOutHooks: hooks.runSignOutHooks,
    lastAnswerListedWorkspaces: () => listedWorkspaces,
    dispose() {
      if (retryTimer !== null) clearTimeout(retryTimer);
      retryTimer = null;
    },
  };
}

const pageHooks = createSignOutHooks();
const pageOutcomes = createSignInOutcomes();

/** The page's API base: empty in a build without a server. */
export const apiBase = buildSettings.apiBase;
/** The page's session-aware fetch: the desktop token holder's once it exists. */
export const sessionFetch: FetchFunction = (input, init) => nativeSessionsOfPage.nativeFetch(input, init);
export const onBeforeSignOut = pageHooks.onBeforeSignOut;
export const runSignOutHooks = pageHooks.runSignOutHooks;
export const { consentRequired, verifyError, minimumAge } = pageOutcomes;

let pageSession: Session | null = null;

/** The page's session, made on first use over the page's token holder and lists. */
export function useSession(): Session {
  pageSession ??= createSession({
    apiBase: buildSettings.apiBase,
    native: nativeSessionsOfPage,
    log: pageDebugLog,
    siteUrl: buildSettings.siteUrl,
    favorites: pageFavoriteStore,
    workMounts: pageWorkMountStore,
    hooks: pageHooks,
    outcomes: pageOutcomes,
  });
  return pageSession;
}
