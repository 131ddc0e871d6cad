/**
 * The self-update flow of the desktop build: one state machine per page that
 * checks the host's updater quietly on a timer or visibly on request, offers
 * the newer version, remembers the user's choices across restarts, installs,
 * and notices on the next start that the version being installed now runs.
 */
import {
  computed,
  reactive,
  readonly,
  ref,
  shallowRef,
  type ComputedRef,
  type DeepReadonly,
  type Ref,
} from 'vue';
import { usePlatform } from '../platform';
import type { AvailableUpdate, PlatformAdapter, UpdateCheckResult, UpdateFailure } from '../platform/types';

export const UPDATE_CHOICES_KEY = 'corvane.desktop-update.v1';
export const FIRST_CHECK_DELAY_MS = 15_000;
export const CHECK_PERIOD_MS = 21_600_000;
export const REMIND_LATER_MS = 86_400_000;

export type UpdatePhase =
  'idle' | 'checking' | 'available' | 'current' | 'error' | 'downloading' | 'installing';

export interface DesktopUpdateState {
  phase: UpdatePhase;
  version: string;
  notes: string;
  date: string | null;
  progress: number | null;
  failedStep: 'check' | 'install' | null;
  failure: UpdateFailure | null;
}

export interface UpdateRelease {
  version: string;
  notes: string;
  date: string | null;
}

export interface UpdateChoices {
  later?: { version: string; until: number };
  skipped?: string;
  installing?: UpdateRelease;
}

export interface DesktopUpdate {
  supported: ComputedRef<boolean>;
  state: DeepReadonly<DesktopUpdateState>;
  offerPutOff: ComputedRef<boolean>;
  offerSkipped: ComputedRef<boolean>;
  justUpdated: Readonly<Ref<DeepReadonly<UpdateRelease> | null>>;
  justUpdatedNotice: ComputedRef<boolean>;
  whatsNewOpen: Ref<boolean>;
  check(): Promise<void>;
  install(): Promise<void>;
  updateNow(): Promise<void>;
  remindLater(): void;
  skipVersion(): void;
  dismissJustUpdated(): void;
}

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface DesktopUpdateDependencies {
  platform: () => PlatformAdapter;
  /** The translator's current locale. */
  locale: () => string;
  storage: () => KeyValueStorage | null;
  now: () => number;
  isOffline: () => boolean;
}

export interface DesktopUpdateController {
  use(): DesktopUpdate;
  startUpdateChecks(): () => void;
}

function initialState(): DesktopUpdateState {
  return {
    phase: 'idle',
    version: '',
    notes: '',
    date: null,
    progress: null,
    failedStep: null,
    failure: null,
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readRelease(value: unknown): UpdateRelease | undefined {
  if (!isRecord(value) || typeof value.version !== 'string') return undefined;
  return {
    version: value.version,
    notes: typeof value.notes === 'string' ? value.notes : '',
    date: typeof value.date === 'string' ? value.date : null,
  };
}

/** Parses stored choices; whatever cannot be read counts as absent. */
export function parseUpdateChoices(text: string | null): UpdateChoices {
  let value: unknown;
  try {
    value = text === null ? null : JSON.parse(text);
  } catch {
    return {};
  }
  if (!isRecord(value)) return {};
  const choices: UpdateChoices = {};
  const later = value.later;
  if (isRecord(later) && typeof later.version === 'string' && typeof later.until === 'number') {
    choices.later = { version: later.version, until: later.until };
  }
  if (typeof value.skipped === 'string') choices.skipped = value.skipped;
  const installing = readRelease(value.installing);
  if (installing) choices.installing = installing;
  return choices;
}

export function createDesktopUpdate(deps: DesktopUpdateDependencies): DesktopUpdateController {
  const state = reactive<DesktopUpdateState>(initialState());
  const choices = ref<UpdateChoices>(loadChoices());
  const offerClock = ref(deps.now());
  const justUpdated = shallowRef<UpdateRelease | null>(null);
  const justUpdatedDismissed = ref(false);
  const whatsNewOpen = ref(false);
  let pending: AvailableUpdate | null = null;
  let inFlight: Promise<void> | null = null;
  let started = false;

  const updater = () => {
    const platform = deps.platform();
    return platform.capabilities.selfUpdate ? (platform.updater ?? null) : null;
  };
  const supported = computed(() => updater() !== null);
  const busy = () => state.phase === 'downloading' || state.phase === 'installing';

  function loadChoices(): UpdateChoices {
    try {
      return parseUpdateChoices(deps.storage()?.getItem(UPDATE_CHOICES_KEY) ?? null);
    } catch {
      return {};
    }
  }

  function saveChoices(next: UpdateChoices): void {
    choices.value = next;
    try {
      deps.storage()?.setItem(UPDATE_CHOICES_KEY, JSON.stringify(next));
    } catch {
      // A choice that cannot be stored lasts for this page only.
    }
  }

  function replaceState(next: Partial<DesktopUpdateState>): void {
    Object.assign(state, initialState(), next);
  }

  async function performCheck(locale: string): Promise<void> {
    const client = updater();
    let result: UpdateCheckResult;
    try {
      result = client ? await client.check({ locale }) : { status: 'failed', failure: 'failed' };
    } catch {
      result = { status: 'failed', failure: 'failed' };
    }
    offerClock.value = deps.now();
    if (busy()) return;
    if (result.status === 'available') {
      pending = result.update;
      const { version, notes, date } = result.update;
      replaceState({ phase: 'available', version, notes, date });
    } else if (result.status === 'current') {
      pending = null;
      replaceState({ phase: 'current' });
    } else if (state.phase === 'checking') {
      pending = null;
      replaceState({ phase: 'error', failedStep: 'check', failure: result.failure });
    }
  }

  async function runCheck(visible: boolean): Promise<void> {
    if (!supported.value || busy()) return;
    if (visible) replaceState({ phase: 'checking' });
    inFlight ??= performCheck(deps.locale()).finally(() => {
      inFlight = null;
    });
    await inFlight;
  }

  function reportProgress(fraction: number | null): void {
    if (!busy()) return;
    if (fraction !== null && fraction >= 1) {
      state.phase = 'installing';
      state.progress = 1;
    } else if (state.phase === 'downloading') {
      // The small offset keeps values such as 0.29 (28.999… percent) from dropping a step.
      state.progress = fraction === null ? null : Math.floor(fraction * 100 + 1e-9) / 100;
    }
  }

  async function install(): Promise<void> {
    const update = pending;
    if (!supported.value || !update) return;
    const retry = state.phase === 'error' && state.failedStep === 'install';
    if (state.phase !== 'available' && !retry) return;
    saveChoices({
      ...choices.value,
      installing: { version: update.version, notes: update.notes, date: update.date },
    });
    Object.assign(state, { phase: 'downloading', progress: null, failedStep: null, failure: null });
    let failure: UpdateFailure | null;
    try {
      const result = await update.install(reportProgress);
      failure = result.status === 'failed' ? result.failure : null;
    } catch {
      failure = 'failed';
    }
    if (failure !== null)
      Object.assign(state, { phase: 'error', progress: null, failedStep: 'install', failure });
  }

  async function updateNow(): Promise<void> {
    if (!supported.value || busy()) return;
    if (inFlight) await inFlight;
    if (!pending) await runCheck(true);
    await install();
  }

  function remindLater(): void {
    if (state.version === '') return;
    const now = deps.now();
    offerClock.value = now;
    saveChoices({ ...choices.value, later: { version: state.version, until: now + REMIND_LATER_MS } });
  }

  function skipVersion(): void {
    if (state.version === '') return;
    const next: UpdateChoices = { ...choices.value, skipped: state.version };
    delete next.later;
    saveChoices(next);
  }

  function detectJustUpdated(): void {
    const installing = choices.value.installing;
    if (!installing || installing.version !== deps.platform().info.appVersion) return;
    justUpdated.value = installing;
    const next: UpdateChoices = { ...choices.value };
    delete next.installing;
    delete next.later;
    delete next.skipped;
    saveChoices(next);
  }

  const offerSkipped = computed(() => state.version !== '' && state.version === choices.value.skipped);
  const offerPutOff = computed(() => {
    const later = choices.value.later;
    const laterHolds =
      later !== undefined && later.version === state.version && offerClock.value < later.until;
    return state.version !== '' && (offerSkipped.value || laterHolds);
  });

  const api: DesktopUpdate = {
    supported,
    state: readonly(state),
    offerPutOff,
    offerSkipped,
    justUpdated: readonly(justUpdated),
    justUpdatedNotice: computed(() => justUpdated.value !== null && !justUpdatedDismissed.value),
    whatsNewOpen,
    check: () => runCheck(true),
    install,
    updateNow,
    remindLater,
    skipVersion,
    dismissJustUpdated: () => {
      justUpdatedDismissed.value = true;
    },
  };

  function startUpdateChecks(): () => void {
    if (started || !supported.value) return () => undefined;
    started = true;
    detectJustUpdated();
    const quietCheck = () => {
      if (!deps.isOffline()) void runCheck(false);
    };
    const first = setTimeout(quietCheck, FIRST_CHECK_DELAY_MS);
    const periodic = setInterval(quietCheck, CHECK_PERIOD_MS);
    return () => {
      clearTimeout(first);
      clearInterval(periodic);
      started = false;
    };
  }

  return { use: () => api, startUpdateChecks };
}

function pageStorage(): KeyValueStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function pageLocale(): string {
  return globalThis.document?.documentElement.lang || globalThis.navigator?.language || 'en';
}

let page: DesktopUpdateController | null = null;

function pageController(): DesktopUpdateController {
  page ??= createDesktopUpdate({
    platform: usePlatform,
    locale: pageLocale,
    storage: pageStorage,
    now: Date.now,
    isOffline: () => globalThis.navigator?.onLine === false,
  });
  return page;
}

/** The page's one update state, shared by every user. */
export function useDesktopUpdate(): DesktopUpdate {
  return pageController().use();
}

/** Starts the quiet checks once per page; answers their stop function. */
export function startUpdateChecks(): () => void {
  return pageController().startUpdateChecks();
}

const BULLET_LINE = /^[•*\-–—]\s+(.*)$/u;

export function parseReleaseNotes(text: string): { summary: string; items: string[] } {
  const summary: string[] = [];
  const items: string[] = [];
  for (const rawLine of text.split('\n')) {
    const line = rawLine.replace(/\r$/, '').trim();
    if (line === '') continue;
    const bullet = BULLET_LINE.exec(line);
    if (bullet) items.push((bullet[1] ?? '').trim());
    else if (items.length > 0) items[items.length - 1] += ` ${line}`;
    else summary.push(line);
  }
  return { summary: summary.join(' '), items };
}

export function formatPercent(fraction: number, locale: string): string {
  const tag = locale.toLowerCase().startsWith('ru') ? 'ru-RU' : 'en-US';
  return new Intl.NumberFormat(tag, { style: 'percent', maximumFractionDigits: 0 }).format(fraction);
}

export function updateFailureKey(
  failure: UpdateFailure | null,
): 'usability.updateSignatureFailed' | 'usability.updateDownloadFailed' | 'usability.updateFailed' {
  if (failure === 'signature') return 'usability.updateSignatureFailed';
  if (failure === 'network') return 'usability.updateDownloadFailed';
  return 'usability.updateFailed';
}
