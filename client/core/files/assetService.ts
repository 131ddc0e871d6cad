/**
 * The bytes of project and area icons for one local database: one variant per icon, staged
 * pinned, sent to object storage through a pre-signed address and fetched on first view. The
 * row's status is read and written under the engine's serialisation, so an icon removed while
 * its upload runs stays removed.
 */
import type { Asset } from '../model/records';
import type { AssetUrlTransport } from '../ports/fileUrls';
import type { AssetRepository } from '../repo/repositories';
import { isLive } from '../repo/repositories';
import type { Clock } from '../util/clock';
import { overlayOwn } from '../util/json';
import type { RunMutation } from './attachmentService';
import type { BlobCache } from './blobCache';
import {
  type ByteRoutes,
  type FetchFunction,
  type NativeTransferFunctions,
  pageFetch,
  receiveBytes,
  sendBytes,
} from './byteTransfer';

export interface AssetServiceOptions extends NativeTransferFunctions {
  assets: AssetRepository;
  blobs: BlobCache;
  transport: AssetUrlTransport;
  clock: Clock;
  /** The engine's write serialisation; without it the status writes run directly. */
  runMutation?: RunMutation;
  /** The fetch of the bytes; the page's own by default. */
  fetch?: FetchFunction;
}

const directly: RunMutation = async (job) => job();

export class AssetService {
  private readonly assets: AssetRepository;
  private readonly blobs: BlobCache;
  private readonly transport: AssetUrlTransport;
  private readonly clock: Clock;
  private readonly runMutation: RunMutation;
  private readonly routes: ByteRoutes;

  constructor(options: AssetServiceOptions) {
    this.assets = options.assets;
    this.blobs = options.blobs;
    this.transport = options.transport;
    this.clock = options.clock;
    this.runMutation = options.runMutation ?? directly;
    this.routes = { fetch: options.fetch ?? pageFetch, download: options.download, upload: options.upload };
  }

  stageLocal(id: string, bytes: Blob): Promise<void> {
    return this.blobs.put(id, bytes, { pinned: true });
  }

  /** Deletes the record; a failure is ignored. */
  async discardLocal(id: string): Promise<void> {
    try {
      await this.blobs.delete(id);
    } catch {
      // A record that cannot be deleted now is evicted or discarded later.
    }
  }

  /** Sends the staged bytes and marks the row "stored"; false when there was nothing to do. */
  async upload(asset: Asset): Promise<boolean> {
    if (asset.status === 'stored') return false;
    const { id } = asset;
    const current = await this.assets.get(id);
    if (current === undefined || !isLive(current)) {
      await this.discardLocal(id);
      return false;
    }
    const bytes = await this.blobs.get(id);
    if (bytes === undefined) return false;
    const started = await this.writeIfLive(id, () => ({ status: 'uploading' }));
    if (started === undefined) {
      await this.discardLocal(id);
      return false;
    }
    let stored: Asset | undefined;
    try {
      const { url, key } = await this.transport.uploadUrl(id, { size: bytes.size });
      await sendBytes(this.routes, url, bytes, started.mime, 'asset');
      stored = await this.writeIfLive(id, () => ({ storageKey: key, status: 'stored' }));
    } catch (error) {
      const local = await this.writeIfLive(id, () => ({ status: 'local' }));
      if (local !== undefined) throw error;
      await this.discardLocal(id);
      return false;
    }
    if (stored === undefined) {
      await this.discardLocal(id);
      return false;
    }
    try {
      await this.blobs.setPinned(id, false);
    } catch {
      // The row is stored; bytes left pinned are only kept longer than needed.
    }
    return true;
  }

  /** The icon's bytes from the cache, else from object storage once the row is stored. */
  async getBlob(asset: Asset): Promise<Blob | undefined> {
    const cached = await this.blobs.get(asset.id);
    if (cached !== undefined) return cached;
    if (asset.status !== 'stored' || asset.storageKey === null || asset.storageKey === '') return undefined;
    const { url } = await this.transport.downloadUrl(asset.id);
    const bytes = await receiveBytes(this.routes, url, asset.mime, 'asset');
    try {
      await this.blobs.put(asset.id, bytes);
    } catch {
      // A cache that refuses the bytes does not stop the view.
    }
    return bytes;
  }

  /** Uploads every live icon not yet stored, one after another, ignoring failures. */
  async uploadPending(): Promise<void> {
    for (const asset of await this.assets.all()) {
      if (asset.status === 'stored') continue;
      try {
        await this.upload(asset);
      } catch {
        // The next start tries again.
      }
    }
  }

  /** Reads the row and, when it is present and live, writes the changes with `updatedAt` = now. */
  private writeIfLive(id: string, changes: () => Partial<Asset>): Promise<Asset | undefined> {
    return this.runMutation(async () => {
      const row = await this.assets.get(id);
      if (row === undefined || !isLive(row)) return undefined;
      const next = overlayOwn(row, { ...changes(), updatedAt: this.clock.nowIso() });
      await this.assets.put(next);
      return next;
    });
  }
}
