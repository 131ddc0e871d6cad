/**
 * Which attachments are moving between this device and object storage: one page-wide map,
 * shared by every engine and workspace, that views watch. Each change replaces the entry, so a
 * watcher of one entry sees every step.
 */
import { shallowReactive } from 'vue';

export type TransferKind = 'upload' | 'download';
export type TransferState = 'queued' | 'inflight' | 'failed';

export interface TransferStatus {
  readonly kind: TransferKind;
  readonly state: TransferState;
  /** Whole percent, 0 to 100. */
  readonly progress: number;
}

const statuses = shallowReactive(new Map<string, TransferStatus>());

export function useTransferStatus(): ReadonlyMap<string, TransferStatus> {
  return statuses;
}

function clampedPercent(progress: number): number {
  if (!Number.isFinite(progress)) return 0;
  return Math.min(100, Math.max(0, progress));
}

export function setTransferStatus(id: string, kind: TransferKind, state: TransferState, progress = 0): void {
  statuses.set(id, { kind, state, progress: clampedPercent(progress) });
}

export function clearTransferStatus(id: string): void {
  statuses.delete(id);
}

/** The text key that stands for a status; none for an attachment without one. */
export function transferStatusTextKey(
  status: TransferStatus | undefined,
):
  | 'attachments.queued'
  | 'attachments.uploading'
  | 'attachments.downloading'
  | 'attachments.uploadFailed'
  | 'attachments.downloadFailed'
  | undefined {
  if (status === undefined) return undefined;
  if (status.state === 'queued') return 'attachments.queued';
  if (status.state === 'inflight')
    return status.kind === 'upload' ? 'attachments.uploading' : 'attachments.downloading';
  return status.kind === 'upload' ? 'attachments.uploadFailed' : 'attachments.downloadFailed';
}

/** Test hook: empties the map. */
export function resetTransferStatus(): void {
  statuses.clear();
}
