/** The sync engine's transport over the service's push and pull endpoints. */
import type {
  SyncChange,
  SyncEpoch,
  SyncPullResult,
  SyncPushRequest,
  SyncPushResult,
  SyncTransport,
} from '@core';
import { debugLog } from '../diagnostics/debugLog';
import { HttpClientBase, type HttpClientOptions } from './httpOptions';
import { planSyncBatches, type SplitOptions } from './splitSyncBatches';
import { SyncHttpError } from './syncHttpError';

export const SYNC_PROTOCOL = '2';
export const INVALID_PULL_ANSWER = 'sync pull failed: invalid answer';

export interface HttpSyncTransportOptions extends HttpClientOptions {
  clientBuild?: string | null;
  /** Told about pushed changes whose parents loop; default a warning in the debug log. */
  onCycle?: SplitOptions['onCycle'];
}

const CYCLE_IDS_SHOWN = 20;

function logCycle(changes: SyncChange[]): void {
  debugLog('sync', 'warn', 'Parent links loop; these changes go out after the others', {
    count: changes.length,
    ids: changes.slice(0, CYCLE_IDS_SHOWN).map((change) => `${change.table}:${change.id}`),
  });
}

function isPullAnswer(value: unknown): value is SyncPullResult {
  if (typeof value !== 'object' || value === null) return false;
  const answer = value as Record<string, unknown>;
  return (
    Array.isArray(answer.changes) &&
    typeof answer.cursor === 'number' &&
    Number.isSafeInteger(answer.cursor) &&
    answer.cursor >= 0 &&
    typeof answer.hasMore === 'boolean'
  );
}

export class HttpSyncTransport extends HttpClientBase implements SyncTransport {
  private readonly clientBuild: string | null;
  private readonly onCycle: SplitOptions['onCycle'];

  constructor(options: HttpSyncTransportOptions) {
    super(options);
    this.clientBuild = options.clientBuild ?? null;
    this.onCycle = options.onCycle ?? logCycle;
  }

  versionQuery(): URLSearchParams {
    const query = new URLSearchParams({ protocol: SYNC_PROTOCOL });
    if (this.clientBuild !== null && this.clientBuild !== '') query.set('build', this.clientBuild);
    return query;
  }

  async push(request: SyncPushRequest): Promise<SyncPushResult> {
    const batches = planSyncBatches(request.changes, { onCycle: this.onCycle });
    const result: SyncPushResult = { applied: 0, cursor: 0, conflicts: [] };
    for (const batch of batches) {
      const body = `{"changes":[${batch.texts.join(',')}]}`;
      const response = await this.write(`/v1/sync/push?${this.versionQuery()}`, body);
      if (!response.ok) throw new SyncHttpError(response.status, `sync push failed: ${response.status}`);
      const answer = (await response.json()) as Partial<SyncPushResult>;
      result.applied += typeof answer.applied === 'number' ? answer.applied : 0;
      if (typeof answer.cursor === 'number' && answer.cursor > result.cursor) result.cursor = answer.cursor;
      if (Array.isArray(answer.conflicts)) result.conflicts.push(...(answer.conflicts as SyncChange[]));
    }
    return result;
  }

  async pull(since: number, epoch?: SyncEpoch): Promise<SyncPullResult> {
    const query = new URLSearchParams({ since: String(since) });
    if (epoch !== undefined) query.set('epoch', String(epoch));
    for (const [name, value] of this.versionQuery()) query.append(name, value);
    const response = await this.read(`/v1/sync/pull?${query}`);
    if (!response.ok) throw new SyncHttpError(response.status, `sync pull failed: ${response.status}`);
    let answer: unknown;
    try {
      answer = await response.json();
    } catch {
      throw new Error(INVALID_PULL_ANSWER);
    }
    if (!isPullAnswer(answer)) throw new Error(INVALID_PULL_ANSWER);
    return answer;
  }
}
