/**
 * The state of the Todoist import section: the token field and the picked files as the two
 * sources, the groups waiting for confirmation, one operation at a time, and the status lines.
 * The token lives only in this state while the page is open; `forgetToken` clears it.
 */
import { computed, readonly, ref, shallowRef } from 'vue';
import { accountPort, type AppEngine, engineOf, personalEngine, scopeIdOf } from '@core';
import type { TextKey, TextParams } from '@i18n';
import { importSummary, importTodoistGroups, type ReminderTarget } from './importGroups';
import { readTodoistFiles, type PickedFile } from './todoistFiles';
import {
  TODOIST_LIMITS,
  TodoistImportError,
  TodoistLimitError,
  type TodoistGroup,
  type TodoistLimits,
} from './todoistModel';
import { fetchTodoistSync, mapTodoistSync } from './todoistSync';

export type ImportSource = 'files' | 'token';

/** A status line as a text key and its parameters, so a locale switch re-renders it. */
export interface StatusText {
  key: TextKey;
  params?: TextParams;
}

/** The usage events an import sends (the usage tracker's two calls). */
export interface ImportUsage {
  trackUsage(event: string, properties: Record<string, unknown>): void;
  trackEvent(event: string, properties: Record<string, unknown>): void;
}

export interface TodoistImportDeps {
  usage: ImportUsage;
  fetchSync?: (token: string) => Promise<unknown>;
  /** The active account's engine, taken when an import starts. */
  engine?: () => AppEngine;
  /** Where reminders go: the personal workspace's engine, scoped to the active workspace. */
  reminders?: () => ReminderTarget | null;
  now?: () => Date;
  limits?: TodoistLimits;
}

const MAX_COUNTED_ITEMS = 100_000;

/** The personal workspace's engine and the active workspace as the reminders' scope. */
function activeReminderTarget(): ReminderTarget | null {
  const session = accountPort().session;
  const engine = personalEngine(session);
  return engine === null ? null : { engine, scopeId: scopeIdOf(session.workspaceId, session) };
}

function tokenFailure(error: unknown): TextKey {
  const reason = error instanceof TodoistImportError ? error.reason : 'todoist';
  if (reason === 'token') return 'todoistImport.tokenRejected';
  if (reason === 'network') return 'todoistImport.tokenOffline';
  return 'todoistImport.tokenFailed';
}

export function useTodoistImport(deps: TodoistImportDeps) {
  const fetchSync = deps.fetchSync ?? ((token: string) => fetchTodoistSync(token));
  const targetEngine = deps.engine ?? (() => engineOf(null));
  const remindersOf = deps.reminders ?? activeReminderTarget;
  const now = deps.now ?? (() => new Date());
  const limits = deps.limits ?? TODOIST_LIMITS;

  const token = ref('');
  const tokenStatus = ref<StatusText | null>(null);
  const fileStatus = ref<StatusText | null>(null);
  const busy = ref(false);
  const source = ref<ImportSource>('files');
  const groups = shallowRef<readonly TodoistGroup[]>([]);
  const confirmOpen = ref(false);

  const summary = computed((): StatusText => {
    const { projects, headings, tasks } = importSummary(groups.value);
    if (headings > 0) return { key: 'todoistImport.summaryHeadings', params: { projects, headings, tasks } };
    return { key: 'todoistImport.summary', params: { projects, tasks } };
  });
  const canLoad = computed(() => !busy.value && token.value.trim() !== '');

  const setStatus = (status: StatusText | null) => {
    if (source.value === 'token') tokenStatus.value = status;
    else fileStatus.value = status;
  };

  const offer = (read: readonly TodoistGroup[], empty: TextKey) => {
    groups.value = read;
    if (read.length === 0) setStatus({ key: empty });
    else {
      setStatus(null);
      confirmOpen.value = true;
    }
  };

  async function loadToken(): Promise<void> {
    if (!canLoad.value) return;
    busy.value = true;
    source.value = 'token';
    tokenStatus.value = { key: 'todoistImport.tokenWorking' };
    try {
      offer(mapTodoistSync(await fetchSync(token.value), now(), limits), 'todoistImport.tokenEmpty');
    } catch (error) {
      tokenStatus.value = { key: tokenFailure(error) };
    } finally {
      busy.value = false;
    }
  }

  async function pickFiles(files: readonly File[]): Promise<void> {
    if (busy.value) return;
    fileStatus.value = null;
    if (files.length === 0) return;
    busy.value = true;
    source.value = 'files';
    try {
      // A file over the cap is refused before its bytes are read.
      if (files.some((file) => file.size > limits.fileBytes)) throw new TodoistLimitError('fileBytes');
      const picked: PickedFile[] = await Promise.all(
        files.map(async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })),
      );
      offer(readTodoistFiles(picked, now(), limits), 'todoistImport.empty');
    } catch {
      groups.value = [];
      fileStatus.value = { key: 'todoistImport.failed' };
    } finally {
      busy.value = false;
    }
  }

  async function confirmImport(): Promise<void> {
    if (busy.value || groups.value.length === 0) return;
    busy.value = true;
    const from = source.value;
    setStatus({ key: 'todoistImport.working' });
    try {
      const result = await importTodoistGroups(targetEngine(), groups.value, {
        reminders: remindersOf(),
        onProgress: (done, total) => setStatus({ key: 'todoistImport.progress', params: { done, total } }),
      });
      const projects = result.projects.length;
      setStatus(
        result.headings > 0
          ? {
              key: 'todoistImport.doneHeadings',
              params: { tasks: result.tasks, projects, headings: result.headings },
            }
          : { key: 'todoistImport.done', params: { tasks: result.tasks, projects } },
      );
      deps.usage.trackUsage('feature_used', { feature: from === 'token' ? 'import_todoist' : 'import_csv' });
      deps.usage.trackEvent('import.completed', {
        source: from === 'token' ? 'todoist_api' : 'todoist_csv',
        items: Math.min(result.tasks + projects + result.headings, MAX_COUNTED_ITEMS),
      });
      if (from === 'token') token.value = '';
    } catch {
      setStatus({ key: 'todoistImport.failed' });
    } finally {
      busy.value = false;
      groups.value = [];
    }
  }

  /** Clears the token: the page calls this when it closes. */
  function forgetToken(): void {
    token.value = '';
  }

  return {
    token,
    tokenStatus: readonly(tokenStatus),
    fileStatus: readonly(fileStatus),
    busy: readonly(busy),
    source: readonly(source),
    groups,
    confirmOpen,
    summary,
    canLoad,
    loadToken,
    pickFiles,
    confirmImport,
    forgetToken,
  };
}

export type TodoistImportModel = ReturnType<typeof useTodoistImport>;
