/**
 * A file the user picked, dropped or pasted becomes an attachment: its checksum, size and
 * image size, a thumbnail of images, the bytes staged on this device, and the row written
 * through the command bus. Undo and redo of a capture also take away and bring back the bytes.
 */
import type { OperationResource } from '../engine/commandBus';
import type { AppEngine } from '../engine/engine';
import type { Attachment } from '../model/records';
import { createAttachment } from '../ops/rows';
import { accountPort } from '../ports/account';
import { isLive } from '../repo/repositories';
import { ATTACHMENT_SRC_PREFIX } from '../text/richText';
import { overlayOwn } from '../util/json';
import type { AttachmentService } from './attachmentService';
import { DEFAULT_BLOB_TYPE } from './blobCache';
import { fileChecksum, imageInfo } from './fileUtils';
import { setTransferStatus } from './transferStatus';

export const NOT_READABLE_AFTER_STAGING = 'full bytes were reportedly staged but are not readable from cache';
export const RESTORED_BYTES_NOT_CLEANED = 'Could not clean restored attachment bytes';
export const RESTORE_AND_CLEAN_FAILED =
  'Attachment metadata restore failed and restored bytes could not be fully cleaned';

const DEFAULT_FILENAME = 'file';

export interface PreparedAttachment {
  id: string;
  filename: string;
  mime: string;
  size: number;
  checksum: string;
  width?: number;
  height?: number;
  /** The file itself, to show before it is committed. */
  preview: Blob;
  /** "att:" and the id: the image's address inside rich text. */
  inlineSrc: string;
}

export interface AttachmentParent {
  itemId?: string | null;
  commentId?: string | null;
}

export interface CommitOptions {
  transactionId?: string;
  /** False keeps the staged bytes when the row cannot be written (the caller retries). */
  discardOnFailure?: boolean;
}

/** What the creation functions use of an attachment service. */
export type AttachmentStaging = Pick<
  AttachmentService,
  'stageLocal' | 'hasStaged' | 'discardLocal' | 'getCachedBlobById'
>;

function log(level: 'info' | 'warn' | 'error', message: string, data: Record<string, unknown>): void {
  accountPort().debugLog('attachment', level, message, data);
}

function errorDetails(error: unknown): { error: unknown; name?: string; message?: string } {
  return error instanceof Error ? { error, name: error.name, message: error.message } : { error };
}

function nameOf(file: Blob): string {
  const name = (file as Partial<File>).name;
  return typeof name === 'string' && name !== '' ? name : DEFAULT_FILENAME;
}

async function stageBytes(service: AttachmentStaging, id: string, file: Blob, thumbnail: Blob | undefined) {
  await service.stageLocal(id, file, 'full');
  const fullReadable = await service.hasStaged(id, 'full');
  log('info', 'staged full bytes', { id, size: file.size, verified: fullReadable });
  if (!fullReadable) throw new Error(NOT_READABLE_AFTER_STAGING);
  if (thumbnail === undefined) return;
  await service.stageLocal(id, thumbnail, 'thumb');
  const thumbReadable = await service.hasStaged(id, 'thumb');
  log(thumbReadable ? 'info' : 'warn', 'staged thumb bytes', {
    id,
    size: thumbnail.size,
    verified: thumbReadable,
  });
}

/** Computes the file's metadata and stages its bytes; nothing stays staged when that fails. */
export async function prepareAttachmentFile(
  engine: AppEngine,
  service: AttachmentStaging,
  file: Blob,
  id: string = engine.ctx.ids.next(),
): Promise<PreparedAttachment> {
  const filename = nameOf(file);
  const mime = file.type || DEFAULT_BLOB_TYPE;
  log('info', 'creating attachment from file', { id, filename, size: file.size, type: file.type });
  let checksum: string;
  let image: Awaited<ReturnType<typeof imageInfo>>;
  try {
    [checksum, image] = await Promise.all([fileChecksum(file), imageInfo(file)]);
  } catch (error) {
    log('error', 'failed to compute file metadata', { id, ...errorDetails(error) });
    throw error;
  }
  const dims = image === undefined ? null : { width: image.width, height: image.height };
  log('info', 'computed file metadata', { id, checksum, dims, hasThumb: image?.thumbnail !== undefined });
  try {
    await stageBytes(service, id, file, image?.thumbnail);
  } catch (error) {
    log('error', 'failed to stage bytes', { id, ...errorDetails(error) });
    try {
      await service.discardLocal(id, { strict: true });
    } catch (rollback) {
      log('error', 'failed to roll back partially staged bytes', { id, error: rollback });
    }
    throw error;
  }
  const prepared: PreparedAttachment = {
    id,
    filename,
    mime,
    size: file.size,
    checksum,
    preview: file,
    inlineSrc: ATTACHMENT_SRC_PREFIX + id,
  };
  if (image !== undefined) {
    prepared.width = image.width;
    prepared.height = image.height;
  }
  return prepared;
}

async function writeRow(
  engine: AppEngine,
  prepared: PreparedAttachment,
  parent: AttachmentParent,
  transactionId: string | undefined,
): Promise<Attachment> {
  const itemId = parent.itemId ?? null;
  const commentId = parent.commentId ?? null;
  const flags = transactionId === undefined || transactionId === '' ? {} : { transactionId };
  const existing = await engine.ctx.attachments.get(prepared.id);
  if (existing !== undefined && isLive(existing)) {
    const moved = overlayOwn(existing, { itemId, commentId, updatedAt: engine.ctx.clock.nowIso() });
    await engine.bus.dispatch({
      kind: 'attachment.put',
      payload: moved,
      inverse: { kind: 'attachment.remove', payload: { id: prepared.id } },
      ...flags,
    });
    return moved;
  }
  const { id, filename, mime, size, checksum, width, height } = prepared;
  return createAttachment(
    engine,
    { id, itemId, commentId, filename, mime, size, checksum, width, height },
    flags,
  );
}

/**
 * Writes the row of prepared bytes under the parent (an existing live row moves to it), queued
 * for upload. A failure discards the bytes unless `discardOnFailure` is false.
 */
export async function commitAttachment(
  engine: AppEngine,
  service: AttachmentStaging,
  prepared: PreparedAttachment,
  parent: AttachmentParent,
  options: CommitOptions = {},
): Promise<{ attachment: Attachment; inlineSrc: string }> {
  const { id } = prepared;
  setTransferStatus(id, 'upload', 'queued', 0);
  try {
    const attachment = await writeRow(engine, prepared, parent, options.transactionId);
    log('info', 'attachment metadata created', { id, parent });
    engine.bus.notifyChange();
    accountPort().trackUsage('feature_used', { feature: 'attach_file' });
    return { attachment, inlineSrc: ATTACHMENT_SRC_PREFIX + id };
  } catch (error) {
    log('error', 'failed to create attachment metadata, discarding bytes', { id, error });
    if (options.discardOnFailure !== false) await service.discardLocal(id);
    throw error;
  }
}

/** Prepares and commits a file in one step, discarding the bytes when the row cannot be written. */
export async function attachFile(
  engine: AppEngine,
  service: AttachmentStaging,
  file: Blob,
  parent: AttachmentParent,
): Promise<{ attachment: Attachment; inlineSrc: string }> {
  const prepared = await prepareAttachmentFile(engine, service, file);
  return commitAttachment(engine, service, prepared, parent, { discardOnFailure: true });
}

interface KeptAttachment {
  row: Attachment;
  full?: Blob;
  thumb?: Blob;
}

async function stageKept(service: AttachmentStaging, kept: readonly KeptAttachment[]): Promise<void> {
  for (const { row, full, thumb } of kept) {
    if (full !== undefined) await service.stageLocal(row.id, full, 'full');
    if (thumb !== undefined) await service.stageLocal(row.id, thumb, 'thumb');
  }
}

/** Discards every id's bytes strictly, one after another; answers the failures. */
async function discardAll(service: AttachmentStaging, ids: readonly string[]): Promise<unknown[]> {
  const failures: unknown[] = [];
  for (const id of ids) {
    try {
      await service.discardLocal(id, { strict: true });
    } catch (error) {
      failures.push(error);
    }
  }
  return failures;
}

/**
 * The bytes of a capture's attachments as an undoable resource: undo takes the rows' bytes
 * away (keeping them), redo stages them again and puts the rows back.
 */
export function attachmentUndoResource(
  engine: AppEngine,
  service: AttachmentStaging,
  attachmentIds: readonly string[],
): OperationResource {
  const ids = [...attachmentIds];
  let kept: KeptAttachment[] = [];

  return {
    async undo() {
      kept = [];
      const taking: KeptAttachment[] = [];
      for (const id of ids) {
        const row = await engine.ctx.attachments.get(id);
        if (row === undefined || !isLive(row)) continue;
        const full = await service.getCachedBlobById(id, 'full');
        if (full === undefined && row.status !== 'stored') {
          throw new Error(`Cannot undo attachment ${id}: staged bytes are missing`);
        }
        const thumb = await service.getCachedBlobById(id, 'thumb');
        taking.push({ row, full, thumb });
      }
      kept = taking;
      for (const id of ids) {
        try {
          await service.discardLocal(id, { strict: true });
        } catch (error) {
          await stageKept(service, kept);
          throw error;
        }
      }
    },
    async redo() {
      const restoring = kept;
      try {
        await stageKept(service, restoring);
      } catch (error) {
        const failures = await discardAll(service, ids);
        if (failures.length > 0) throw new AggregateError(failures, RESTORED_BYTES_NOT_CLEANED);
        throw error;
      }
      try {
        await engine.ctx.attachments.putMany(restoring.map((entry) => entry.row));
      } catch (error) {
        const failures = await discardAll(service, ids);
        if (failures.length > 0) throw new AggregateError([error, ...failures], RESTORE_AND_CLEAN_FAILED);
        throw error;
      }
      kept = [];
    },
    forget() {
      kept = [];
    },
  };
}
