import { UPDATE_CHECK_TIMEOUT_MS, UPDATE_INSTALL_TIMEOUT_MS } from './constants';
import type { HostBridge } from './hostBridge';
import type {
  AvailableUpdate,
  UpdateCheckResult,
  UpdateFailure,
  UpdateInstallResult,
  UpdaterClient,
} from './types';

/** The update record the host's updater answers. */
interface HostUpdateRecord {
  rid: number;
  version: string;
  body?: unknown;
  rawJson?: unknown;
}

interface HeldUpdate {
  rid: number;
  update: AvailableUpdate;
}

export interface UpdaterClientOptions {
  /** Whether the page reports being offline. */
  isOffline?: () => boolean;
}

const SIGNATURE_PATTERN = /signature|minisign|public key|key identifier/i;
const NETWORK_PATTERN = /request|network|connect|dns|resolve|timed? ?out|tls|certificate|status|remote|body/i;

function pageIsOffline(): boolean {
  return globalThis.navigator?.onLine === false;
}

function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null) {
    const message: unknown = (error as { message?: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return String(error);
}

export function classifyUpdateFailure(
  error: unknown,
  isOffline: () => boolean = pageIsOffline,
): UpdateFailure {
  const message = errorMessage(error);
  if (SIGNATURE_PATTERN.test(message)) return 'signature';
  if (isOffline() || NETWORK_PATTERN.test(message)) return 'network';
  return 'failed';
}

function isUpdateRecord(value: unknown): value is HostUpdateRecord {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Partial<HostUpdateRecord>;
  return typeof record.rid === 'number' && typeof record.version === 'string';
}

function publicationDate(rawJson: unknown): string | null {
  if (typeof rawJson !== 'object' || rawJson === null) return null;
  const date: unknown = (rawJson as Record<string, unknown>).pub_date;
  return typeof date === 'string' && date !== '' ? date : null;
}

/** Maps the host's download events onto a fraction of the whole. */
function progressReporter(onProgress: (fraction: number | null) => void): (message: unknown) => void {
  let total: number | null = null;
  let received = 0;
  const report = (fraction: number | null) => {
    try {
      onProgress(fraction);
    } catch {
      // A failing progress display must not stop the installation.
    }
  };
  return (message) => {
    if (typeof message !== 'object' || message === null) return;
    const { event, data } = message as { event?: unknown; data?: Record<string, unknown> };
    if (event === 'Started') {
      const length = data?.contentLength;
      total = typeof length === 'number' && length > 0 ? length : null;
      received = 0;
      report(total === null ? null : 0);
    } else if (event === 'Progress') {
      const chunk = data?.chunkLength;
      received += typeof chunk === 'number' ? chunk : 0;
      report(total === null ? null : Math.min(received / total, 1));
    } else if (event === 'Finished') {
      report(1);
    }
  };
}

export function createUpdaterClient(bridge: HostBridge, options: UpdaterClientOptions = {}): UpdaterClient {
  const isOffline = options.isOffline ?? pageIsOffline;
  let held: HeldUpdate | null = null;
  let installing: HeldUpdate | null = null;

  function release(entry: HeldUpdate): void {
    bridge.invoke('plugin:resources|close', { rid: entry.rid }).catch(() => undefined);
  }

  function wrap(record: HostUpdateRecord): HeldUpdate {
    const entry: HeldUpdate = {
      rid: record.rid,
      update: {
        version: record.version,
        notes: typeof record.body === 'string' ? record.body.trim() : '',
        date: publicationDate(record.rawJson),
        install: (onProgress) => install(entry, onProgress),
      },
    };
    return entry;
  }

  async function install(
    entry: HeldUpdate,
    onProgress: (fraction: number | null) => void,
  ): Promise<UpdateInstallResult> {
    installing = entry;
    const channel = bridge.channel(progressReporter(onProgress));
    try {
      await bridge.invoke('plugin:updater|download_and_install', {
        rid: entry.rid,
        onEvent: channel.arg,
        timeout: UPDATE_INSTALL_TIMEOUT_MS,
      });
      return { status: 'installed' };
    } catch (error) {
      console.warn('[updater] the update was not installed', error);
      return { status: 'failed', failure: classifyUpdateFailure(error, isOffline) };
    } finally {
      installing = null;
      channel.close();
    }
  }

  async function check({ locale }: { locale: string }): Promise<UpdateCheckResult> {
    try {
      const answer = await bridge.invoke<unknown>('plugin:updater|check', {
        headers: [['Accept-Language', locale]],
        timeout: UPDATE_CHECK_TIMEOUT_MS,
      });
      const previous = held;
      let next: HeldUpdate | null = null;
      if (isUpdateRecord(answer)) next = previous?.rid === answer.rid ? previous : wrap(answer);
      held = next;
      if (previous && previous !== next && previous !== installing) release(previous);
      return next ? { status: 'available', update: next.update } : { status: 'current' };
    } catch (error) {
      console.warn('[updater] could not check for updates', error);
      return { status: 'failed', failure: classifyUpdateFailure(error, isOffline) };
    }
  }

  return { check };
}
