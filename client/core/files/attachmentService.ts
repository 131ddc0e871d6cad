/**
 * The bytes of attachments for one local database: staged in the blob cache (pinned) when
 * this device makes them, sent to object storage through pre-signed addresses while the row
 * moves from "local" through "uploading" to "stored", and fetched into the cache on first view.
 * When uploads run is the drivers' business; this service only does one when asked.
 */
import type { EngineContext } from '../engine/context';
import type { Attachment } from '../model/records';
import type { AttachmentUrlTransport, AttachmentVariant } from '../ports/fileUrls';
import type { AttachmentRepository } from '../repo/repositories';
import { isLive } from '../repo/repositories';
import type { Clock } from '../util/clock';
import { overlayOwn } from '../util/json';
import { type BlobCache, blobKey } from './blobCache';
import {
  type ByteRoutes,
  type FetchFunction,
  type NativeTransferFunctions,
  pageFetch,
  pageProgressRequest,
  type ProgressListener,
  type ProgressRequestFactory,
  receiveBytes,
  sendBytes,
} from './byteTransfer';
import { sniffImageType, typedAs } from './fileUtils';

export type AttachmentLogScope = 'metadata' | 'presign' | 's3';
export type AttachmentLogLevel = 'info' | 'warn' | 'error';
export type AttachmentLog = (
  scope: AttachmentLogScope,
  level: AttachmentLogLevel,
  message: string,
  data?: Record<string, unknown>,
) => void;

export type RunMutation = EngineContext['runMutation'];

export interface AttachmentServiceOptions extends NativeTransferFunctions {
  attachments: AttachmentRepository;
  blobs: BlobCache;
  transport: AttachmentUrlTransport;
  clock: Clock;
  /** The engine's write serialisation; without it the status writes run directly. */
  runMutation?: RunMutation;
  /** The fetch of the bytes; the page's own by default. */
  fetch?: FetchFunction;
  /** The request object of a PUT with progress; the page's own by default, where it has one. */
  createRequest?: ProgressRequestFactory;
  log?: AttachmentLog;
}

export interface UploadOptions {
  onProgress?: ProgressListener;
  /** Aborts a PUT with progress. */
  signal?: AbortSignal;
}

export interface DownloadOptions {
  onProgress?: ProgressListener;
}

export const DISCARD_FAILED = 'Failed to discard local attachment bytes for';

const directly: RunMutation = async (job) => job();

/**
 * The bytes a "thumb" record holds are typed by their signature (a thumbnail of an SVG is PNG,
 * sent and fetched with the row's type), else by the row's type; the full bytes keep theirs.
 */
export async function typedVariant(
  bytes: Blob,
  variant: AttachmentVariant,
  mime: string | undefined,
): Promise<Blob> {
  if (variant !== 'thumb') return bytes;
  const type = (await sniffImageType(bytes)) ?? mime;
  return type === undefined || type === '' ? bytes : typedAs(bytes, type);
}

export class AttachmentService {
  private readonly attachments: AttachmentRepository;
  private readonly blobs: BlobCache;
  private readonly transport: AttachmentUrlTransport;
  private readonly clock: Clock;
  private readonly runMutation: RunMutation;
  private readonly routes: ByteRoutes;
  private readonly log: AttachmentLog;
  private stagingGate: Promise<unknown> = Promise.resolve();

  constructor(options: AttachmentServiceOptions) {
    this.attachments = options.attachments;
    this.blobs = options.blobs;
    this.transport = options.transport;
    this.clock = options.clock;
    this.runMutation = options.runMutation ?? directly;
    this.routes = {
      fetch: options.fetch ?? pageFetch,
      createRequest: options.createRequest ?? pageProgressRequest(),
      download: options.download,
      upload: options.upload,
    };
    this.log = options.log ?? (() => undefined);
  }

  /** Holds staging until the work given has settled (the start-up scan of interrupted drafts). */
  holdStagingUntil(work: Promise<unknown>): void {
    const previous = this.stagingGate;
    this.stagingGate = Promise.allSettled([previous, work]);
  }

  async stageLocal(id: string, bytes: Blob, variant: AttachmentVariant = 'full'): Promise<void> {
    await this.stagingGate;
    await this.blobs.put(blobKey(id, variant), bytes, { pinned: true });
  }

  /** Deletes both records, attempting each; with `strict` the failures are raised together. */
  async discardLocal(id: string, options: { strict?: boolean } = {}): Promise<void> {
    const results = await Promise.allSettled([
      this.blobs.delete(blobKey(id, 'full')),
      this.blobs.delete(blobKey(id, 'thumb')),
    ]);
    const failures = results.flatMap((result) => (result.status === 'rejected' ? [result.reason] : []));
    if (options.strict === true && failures.length > 0) {
      throw new AggregateError(failures, `${DISCARD_FAILED} ${id}`);
    }
  }

  localCacheBytes(): Promise<number> {
    return this.blobs.totalSize();
  }

  /** Whether the cache (or its fallback) holds the variant; without one, either variant. */
  async hasStaged(id: string, variant?: AttachmentVariant): Promise<boolean> {
    if (variant !== undefined) return this.blobs.has(blobKey(id, variant));
    return (await this.blobs.has(blobKey(id, 'full'))) || this.blobs.has(blobKey(id, 'thumb'));
  }

  /**
   * Sends the staged bytes and marks the row "stored": true when this call stored them, false
   * when there was nothing to do or the row went away; a failed transfer puts the row back to
   * "local" and is raised.
   */
  async upload(attachment: Attachment, options: UploadOptions = {}): Promise<boolean> {
    if (attachment.status === 'stored') return false;
    const { id } = attachment;
    const current = await this.attachments.get(id);
    if (current === undefined) {
      this.log('metadata', 'warn', 'attachment missing, discarding staged bytes', { id });
      await this.discardLocal(id);
      return false;
    }
    if (!isLive(current)) {
      this.log('metadata', 'info', 'attachment deleted while queued, skipping upload', { id });
      await this.discardLocal(id);
      return false;
    }
    const full = await this.blobs.get(blobKey(id, 'full'));
    if (full === undefined) {
      this.log('metadata', 'warn', 'staged bytes missing, nothing to upload', { id });
      return false;
    }
    const started = await this.runMutation(async () => {
      const row = await this.attachments.get(id);
      if (row === undefined || !isLive(row) || row.status === 'stored') return undefined;
      const uploading = overlayOwn(row, { status: 'uploading', updatedAt: this.clock.nowIso() });
      await this.attachments.put(uploading);
      return uploading;
    });
    if (started === undefined) {
      this.log('metadata', 'info', 'attachment changed while upload was queued, skipping upload', { id });
      await this.discardLocal(id);
      return false;
    }
    let stored: boolean;
    let thumbSent = false;
    try {
      const storageKey = await this.putVariant(started, 'full', full, options);
      this.log('s3', 'info', 'full variant uploaded', { id, key: storageKey });
      const thumb = await this.blobs.get(blobKey(id, 'thumb'));
      let thumbKey: string | null = null;
      if (thumb !== undefined) {
        thumbKey = await this.putVariant(started, 'thumb', thumb, options);
        thumbSent = true;
        this.log('s3', 'info', 'thumb variant uploaded', { id, key: thumbKey });
      }
      stored = await this.runMutation(async () => {
        const row = await this.attachments.get(id);
        if (row === undefined || !isLive(row)) return false;
        await this.attachments.put(
          overlayOwn(row, { storageKey, thumbKey, status: 'stored', updatedAt: this.clock.nowIso() }),
        );
        this.log('metadata', 'info', 'marked stored', { id, storageKey, thumbKey });
        return true;
      });
    } catch (error) {
      return this.afterFailure(id, error);
    }
    if (!stored) {
      this.log('metadata', 'info', 'attachment deleted during upload, keeping tombstone', { id });
      await this.discardLocal(id);
      return false;
    }
    await this.unpin(id, thumbSent);
    return true;
  }

  /** The variant's bytes from the cache, else from object storage once the row is stored. */
  async getBlob(
    attachment: Attachment,
    variant: AttachmentVariant = 'full',
    options: DownloadOptions = {},
  ): Promise<Blob | undefined> {
    const key = blobKey(attachment.id, variant);
    const cached = await this.blobs.get(key);
    if (cached !== undefined) return typedVariant(cached, variant, attachment.mime);
    const remoteKey = variant === 'thumb' ? attachment.thumbKey : attachment.storageKey;
    if (attachment.status !== 'stored' || remoteKey === null || remoteKey === '') return undefined;
    const { url } = await this.transport.downloadUrl(attachment.id, { variant });
    const bytes = await typedVariant(
      await receiveBytes(this.routes, url, attachment.mime, 'attachment', options.onProgress),
      variant,
      attachment.mime,
    );
    await this.keepDownloaded(key, bytes);
    return bytes;
  }

  async getBlobById(id: string, variant: AttachmentVariant = 'full'): Promise<Blob | undefined> {
    const row = await this.attachments.get(id);
    return row === undefined ? undefined : this.getBlob(row, variant);
  }

  /** The cache (with its fallback) only, never a download. */
  async getCachedBlobById(id: string, variant: AttachmentVariant = 'full'): Promise<Blob | undefined> {
    const cached = await this.blobs.get(blobKey(id, variant));
    if (cached === undefined || variant === 'full') return cached;
    return typedVariant(cached, variant, (await this.attachments.get(id))?.mime);
  }

  private async putVariant(
    row: Attachment,
    variant: AttachmentVariant,
    bytes: Blob,
    options: UploadOptions,
  ): Promise<string> {
    this.log('presign', 'info', 'requesting presign', { id: row.id, variant, size: bytes.size });
    const { url, key } = await this.transport.uploadUrl(row.id, { variant, size: bytes.size });
    await sendBytes(this.routes, url, bytes, row.mime, 'attachment', options);
    return key;
  }

  private async afterFailure(id: string, error: unknown): Promise<false> {
    const live = await this.runMutation(async () => {
      const row = await this.attachments.get(id);
      if (row === undefined || !isLive(row)) return false;
      await this.attachments.put(overlayOwn(row, { status: 'local', updatedAt: this.clock.nowIso() }));
      return true;
    });
    if (live) throw error;
    this.log('metadata', 'info', 'attachment deleted during upload failure, keeping tombstone', {
      id,
      error,
    });
    await this.discardLocal(id);
    return false;
  }

  /** Stored bytes stay cached but become evictable; a failure here leaves the row stored. */
  private async unpin(id: string, thumbSent: boolean): Promise<void> {
    const keys = thumbSent ? [blobKey(id, 'full'), blobKey(id, 'thumb')] : [blobKey(id, 'full')];
    for (const key of keys) {
      try {
        await this.blobs.setPinned(key, false);
      } catch (error) {
        this.log('metadata', 'warn', 'failed to unpin stored bytes', { id, key, error });
      }
    }
  }

  /** Downloaded bytes are cached unpinned; a cache that refuses them does not stop the view. */
  private async keepDownloaded(key: string, bytes: Blob): Promise<void> {
    try {
      await this.blobs.put(key, bytes);
    } catch (error) {
      this.log('s3', 'warn', 'failed to cache downloaded bytes', { key, error });
    }
  }
}
