/**
 * Moves the bytes of the own account's new attachments to storage once their records have reached
 * the service. Runs in every window; only the holder of its own leader lock uploads.
 */
import { deleteAttachment, getEngine, useAttachmentService, type AppEngine, type Attachment } from '@core';
import { watch } from 'vue';
import { debugLog as pageDebugLog, type DebugLog } from '../diagnostics/debugLog';
import { requestLeadership as lockLeadership } from '../driver/leadership';
import {
  createDebouncedRun,
  createLeaderSlot,
  pageChannel,
  postQuietly,
  type DriverChannel,
} from '../driver/driverParts';
import { syncEnabled } from '../driver/syncDriver';
import { useSession, type Session } from '../session/session';
import {
  isStaged,
  pageUploadStatus,
  pendingAttachments,
  progressPercent,
  type UploadingService,
  type UploadStatusWriter,
} from './attachmentUploads';

export const UPLOAD_LEADER_LOCK = 'corvane-upload-leader';
export const UPLOAD_CHANNEL_NAME = 'corvane-upload';
export const UPLOAD_PERIOD_MS = 60_000;
export const UPLOAD_DEBOUNCE_MS = 1_000;
/** After the service said it does not know a record yet. */
export const UPLOAD_RETRY_MS = 5_000;

export interface UploadDriverOptions {
  engine?: AppEngine;
  session?: Session;
  /** The own account's attachment service. */
  service?: UploadingService;
  transfers?: UploadStatusWriter;
  enabled?: () => boolean;
  requestLeadership?: (callback: () => void, name: string) => () => void;
  channel?: DriverChannel | null;
  periodMs?: number;
  debounceMs?: number;
  log?: DebugLog['debugLog'];
  events?: { window: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null };
  console?: Pick<Console, 'warn' | 'error'>;
}

/** The service's answer for an attachment deleted on another device. */
export function isAttachmentDeletedError(error: unknown): boolean {
  if (typeof error !== 'object' || error === null) return false;
  const { status, message } = error as { status?: unknown; message?: unknown };
  return (
    status === 409 && typeof message === 'string' && message.toLowerCase().includes('attachment is deleted')
  );
}

const statusOf = (error: unknown): unknown =>
  typeof error === 'object' && error !== null ? (error as { status?: unknown }).status : undefined;

/**
 * Soft-deletes an attachment the service no longer keeps, drops its local bytes and tells the
 * listeners. The command may fail (the row is being removed elsewhere); the row is then written
 * directly.
 */
export async function tombstoneAttachmentLocally(
  engine: AppEngine,
  id: string,
  service: Pick<UploadingService, 'discardLocal'>,
): Promise<void> {
  const row = await engine.ctx.attachments.get(id);
  if (row === undefined || row.deletedAt != null) return;
  try {
    await deleteAttachment(engine, id);
  } catch {
    await engine.ctx.runMutation(async () => {
      const now = engine.ctx.clock.nowIso();
      const stored = await engine.ctx.attachments.get(id);
      if (stored !== undefined && stored.deletedAt == null) {
        await engine.ctx.attachments.put({ ...stored, deletedAt: now, updatedAt: now });
      }
    });
  }
  await service.discardLocal?.(id);
  engine.bus.notifyChange();
}

export function useUploadDriver(options: UploadDriverOptions = {}): () => void {
  const engine = options.engine ?? getEngine();
  const session = options.session ?? useSession();
  const service = options.service ?? useAttachmentService();
  const transfers = options.transfers ?? pageUploadStatus;
  const enabled = options.enabled ?? (() => syncEnabled(session));
  const lead = options.requestLeadership ?? lockLeadership;
  const channel = options.channel === undefined ? pageChannel(UPLOAD_CHANNEL_NAME) : options.channel;
  const periodMs = options.periodMs ?? UPLOAD_PERIOD_MS;
  const debounceMs = options.debounceMs ?? UPLOAD_DEBOUNCE_MS;
  const log = options.log ?? pageDebugLog;
  const events = options.events ?? { window: (globalThis as { window?: EventTarget }).window ?? null };
  const out = options.console ?? console;

  let leading = false;
  let running = false;
  let ownNotice = false;
  let retryWanted = false;
  let periodic: ReturnType<typeof setInterval> | null = null;
  let retry: ReturnType<typeof setTimeout> | null = null;

  async function stagedCandidates(): Promise<Attachment[]> {
    const candidates = await pendingAttachments(engine.ctx.attachments);
    const staged = await Promise.all(
      candidates.map(async (attachment) => {
        try {
          return await isStaged(service, attachment.id);
        } catch (failure) {
          log('upload', 'warn', `failed to inspect staged bytes ${attachment.id}`, {
            error: String(failure),
          });
          return false;
        }
      }),
    );
    return candidates.filter((_, index) => staged[index]);
  }

  /** Uploads one attachment; answers whether its bytes were stored. */
  async function uploadOne(attachment: Attachment): Promise<boolean> {
    const id = attachment.id;
    transfers.set(id, 'upload', 'inflight', 0);
    log('upload', 'info', `uploading ${id}`, {
      filename: attachment.filename,
      size: attachment.size,
      status: attachment.status,
    });
    try {
      const stored = await service.upload(attachment, {
        onProgress: (sent, total) => transfers.set(id, 'upload', 'inflight', progressPercent(sent, total)),
      });
      if (stored) {
        transfers.clear(id);
        log('upload', 'info', `upload complete ${id}`);
        return true;
      }
      transfers.set(id, 'upload', 'queued', 0);
      log('upload', 'warn', `upload deferred ${id}`);
    } catch (failure) {
      if (statusOf(failure) === 404) {
        transfers.set(id, 'upload', 'queued', 0);
        retryWanted = true;
        log('upload', 'warn', `metadata not synced yet, will retry ${id}`);
        out.warn(`[upload-driver] metadata not synced yet, will retry ${id}`);
      } else if (isAttachmentDeletedError(failure)) {
        log('upload', 'warn', `server says attachment is deleted, tombstoning locally ${id}`);
        out.warn(`[upload-driver] server says attachment is deleted, tombstoning locally ${id}`);
        await tombstoneAttachmentLocally(engine, id, service);
        transfers.clear(id);
      } else {
        transfers.set(id, 'upload', 'failed', 0);
        log('upload', 'error', `upload failed ${id}`, {
          error: String(failure),
          name: failure instanceof Error ? failure.name : typeof failure,
          message: failure instanceof Error ? failure.message : String(failure),
        });
        out.error('[upload-driver] upload failed', id, failure);
      }
    }
    return false;
  }

  async function runOnce(): Promise<void> {
    const staged = await stagedCandidates();
    if (staged.length === 0) return;
    log('upload', 'info', `upload driver: ${staged.length} pending attachment(s)`);
    let uploaded = 0;
    for (const attachment of staged) {
      if (await uploadOne(attachment)) uploaded += 1;
    }
    if (uploaded > 0) {
      ownNotice = true;
      try {
        engine.bus.notifyChange();
      } finally {
        ownNotice = false;
      }
    }
  }

  async function run(): Promise<void> {
    if (!enabled() || !leading || running) return;
    running = true;
    retryWanted = false;
    try {
      await runOnce();
    } catch (failure) {
      log('upload', 'error', 'upload run failed', { message: String(failure) });
    } finally {
      running = false;
    }
    if (retryWanted && retry === null) {
      retry = setTimeout(() => {
        retry = null;
        void run();
      }, UPLOAD_RETRY_MS);
    }
  }

  const debounce = createDebouncedRun(debounceMs, () => void run());
  const leader = createLeaderSlot((granted) => lead(granted, UPLOAD_LEADER_LOCK));

  function startLeading(): void {
    leader.request(() => {
      leading = true;
      periodic = setInterval(() => void run(), periodMs);
      void run();
    });
  }

  function stopLeading(): void {
    leading = false;
    if (periodic !== null) clearInterval(periodic);
    periodic = null;
    leader.release();
  }

  const offChange = engine.bus.onChange(() => {
    if (ownNotice) return;
    debounce.schedule();
    postQuietly(channel, { t: 'mutated' });
  });
  if (channel !== null) {
    channel.onmessage = (event) => {
      const data = event.data as { t?: unknown } | null;
      if (data?.t === 'mutated') debounce.schedule();
    };
  }
  const runNow = () => void run();
  events.window?.addEventListener('online', runNow);
  const stopEnabled = watch(enabled, (on) => (on ? startLeading() : stopLeading()), {
    immediate: true,
    flush: 'sync',
  });

  return () => {
    stopEnabled();
    stopLeading();
    offChange();
    events.window?.removeEventListener('online', runNow);
    debounce.cancel();
    if (retry !== null) clearTimeout(retry);
    retry = null;
    if (channel !== null) {
      channel.onmessage = null;
      channel.close();
    }
  };
}
