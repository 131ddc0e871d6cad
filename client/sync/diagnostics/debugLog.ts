/**
 * The switchable in-memory debug log of sync, uploads and attachment storage. Nothing leaves the
 * page; only the on/off choice is stored. Callers must not pass secrets: entries are shown and
 * exported as they are.
 */
import { reactive, readonly, type DeepReadonly } from 'vue';
import { deviceStorage } from '@core';

export type DebugLevel = 'info' | 'warn' | 'error';
export type DebugData = Record<string, unknown>;

export interface DebugLogEntry {
  id: number;
  ts: number;
  category: string;
  level: DebugLevel;
  message: string;
  data?: DebugData;
}

export interface DebugLogState {
  enabled: boolean;
  entries: DebugLogEntry[];
}

export const DEBUG_ENABLED_KEY = 'corvane:debug-enabled';
export const DEBUG_LOG_LIMIT = 500;

export interface DebugLogOptions {
  storage?: Storage | null;
  now?: () => number;
  console?: Pick<Console, 'log' | 'warn' | 'error'>;
}

export interface DebugLog {
  useDebugLog(): DeepReadonly<DebugLogState>;
  setDebugEnabled(on: boolean): void;
  debugLog(category: string, level: DebugLevel, message: string, data?: DebugData): void;
  clearDebugLog(): void;
  exportDebugLog(): string;
}

function storedSwitch(storage: Storage | null): boolean {
  try {
    return storage?.getItem(DEBUG_ENABLED_KEY) === 'true';
  } catch {
    return false;
  }
}

export function createDebugLog(options: DebugLogOptions = {}): DebugLog {
  const storage = options.storage === undefined ? deviceStorage() : options.storage;
  const now = options.now ?? Date.now;
  const out = options.console ?? console;
  const state = reactive<DebugLogState>({ enabled: storedSwitch(storage), entries: [] });
  const view = readonly(state);
  let lastId = 0;

  function debugLog(category: string, level: DebugLevel, message: string, data?: DebugData): void {
    if (!state.enabled) return;
    const entry: DebugLogEntry = { id: ++lastId, ts: now(), category, level, message };
    if (data !== undefined) entry.data = data;
    state.entries.push(entry);
    const excess = state.entries.length - DEBUG_LOG_LIMIT;
    if (excess > 0) state.entries.splice(0, excess);
    const line = [`[debug:${category}]`, message, data ?? ''] as const;
    if (level === 'error') out.error(...line);
    else if (level === 'warn') out.warn(...line);
    else out.log(...line);
  }

  return {
    useDebugLog: () => view,
    setDebugEnabled(on) {
      state.enabled = on;
      try {
        storage?.setItem(DEBUG_ENABLED_KEY, on ? 'true' : 'false');
      } catch {
        // The switch still holds for this page.
      }
      if (on) debugLog('general', 'info', 'Debug logging enabled');
    },
    debugLog,
    clearDebugLog() {
      state.entries.splice(0, state.entries.length);
    },
    exportDebugLog() {
      return state.entries
        .map((entry) => {
          const head = `[${new Date(entry.ts).toISOString()}] ${entry.level.toUpperCase()} ${entry.category}: ${entry.message}`;
          return entry.data === undefined ? head : `${head} ${JSON.stringify(entry.data)}`;
        })
        .join('\n');
    },
  };
}

const page = createDebugLog();

export const useDebugLog = page.useDebugLog;
export const setDebugEnabled = page.setDebugEnabled;
export const debugLog = page.debugLog;
export const clearDebugLog = page.clearDebugLog;
export const exportDebugLog = page.exportDebugLog;
