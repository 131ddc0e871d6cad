/**
 * The page's file services, made on first use and kept for the life of the page: the own
 * account's attachment and asset services over the installed engine, and one attachment
 * service per mirrored workspace. Each reads the account port when it is made.
 */
import { blobDbNameFor } from '../db/blobDatabase';
import { currentAccountKey, workspaceAccountKey } from '../accounts/accountKeys';
import { engineForScope } from '../accounts/scopeEngines';
import type { AppEngine } from '../engine/engine';
import { getEngine } from '../engine/engine';
import { usePlatform } from '../platform/index';
import { type AccountPort, accountPort } from '../ports/account';
import { AssetService } from './assetService';
import { type AttachmentLog, AttachmentService } from './attachmentService';
import { BlobCache, type BlobLog, localFileBlob } from './blobCache';
import type { NativeTransferFunctions } from './byteTransfer';
import { recoverQuickAddDrafts } from './drafts';

/** The blob database of a mirrored workspace. */
export function scopeBlobDbName(scopeId: string): string {
  return blobDbNameFor(workspaceAccountKey(scopeId));
}

/** The host's byte transfers where the platform has them, else nothing (the services use fetch). */
export function nativeTransfers(): NativeTransferFunctions | undefined {
  const transfers = usePlatform().transfers;
  if (transfers === undefined) return undefined;
  return {
    download: (url) => transfers.download(url),
    upload: (url, bytes, mime) => transfers.upload(url, bytes, mime),
  };
}

/** "[workspace] " in front of a mirrored workspace's messages, nothing for the own account. */
function prefixOf(scopeId: string | undefined): string {
  return scopeId === undefined ? '' : `[${scopeId}] `;
}

function attachmentLog(port: AccountPort, prefix: string): AttachmentLog {
  return (scope, level, message, data) =>
    port.debugLog('attachment', level, `${prefix}[${scope}] ${message}`, data);
}

function blobLog(port: AccountPort, prefix: string): BlobLog {
  return (scope, level, message, data) =>
    port.debugLog('blob', level, `${prefix}[${scope}] ${message}`, data);
}

/** The account's blob cache; a restored local file is read before the cache. */
function accountBlobs(port: AccountPort, engine: AppEngine): BlobCache {
  return opened(
    new BlobCache({
      dbName: blobDbNameFor(currentAccountKey()),
      fallback: (key) => localFileBlob(engine.ctx.db, key),
      log: blobLog(port, ''),
    }),
  );
}

/** Starts the scan of interrupted Quick Add drafts; the service stages only after it. */
function startDraftRecovery(
  port: AccountPort,
  engine: AppEngine,
  service: AttachmentService,
  prefix: string,
): void {
  const recovery = recoverQuickAddDrafts(engine, service).catch((error: unknown) => {
    port.debugLog('attachment', 'error', `${prefix}failed to scan Quick Add draft manifests`, { error });
  });
  service.holdStagingUntil(recovery);
}

/** Every cache the instances opened, so that the test hook can close their databases. */
const openedCaches: BlobCache[] = [];

function opened(cache: BlobCache): BlobCache {
  openedCaches.push(cache);
  return cache;
}

let accountAttachments: AttachmentService | undefined;
let accountAssets: AssetService | undefined;
const scopeServices = new Map<string, AttachmentService>();

export function useAttachmentService(): AttachmentService {
  if (accountAttachments !== undefined) return accountAttachments;
  const port = accountPort();
  const engine = getEngine();
  const service = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs: accountBlobs(port, engine),
    transport: port.fileUrlClients.attachments(),
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    ...nativeTransfers(),
    log: attachmentLog(port, ''),
  });
  accountAttachments = service;
  startDraftRecovery(port, engine, service, '');
  return service;
}

export function useAssetService(): AssetService {
  if (accountAssets !== undefined) return accountAssets;
  const port = accountPort();
  const engine = getEngine();
  accountAssets = new AssetService({
    assets: engine.ctx.assets,
    blobs: accountBlobs(port, engine),
    transport: port.fileUrlClients.assets(),
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    ...nativeTransfers(),
  });
  return accountAssets;
}

/**
 * The attachment service of a mirrored workspace: its own engine and blob database, its URL
 * requests scoped to the workspace, the bytes always through the page's HTTP.
 */
export function scopeAttachmentService(scopeId: string): AttachmentService {
  const known = scopeServices.get(scopeId);
  if (known !== undefined) return known;
  const port = accountPort();
  const engine = engineForScope(scopeId);
  const prefix = prefixOf(scopeId);
  const service = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs: opened(new BlobCache({ dbName: scopeBlobDbName(scopeId), log: blobLog(port, prefix) })),
    transport: port.fileUrlClients.attachments(scopeId),
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    log: attachmentLog(port, prefix),
  });
  scopeServices.set(scopeId, service);
  startDraftRecovery(port, engine, service, prefix);
  return service;
}

/** Drops a workspace's instance (its sync ended or the workspace was purged). */
export function forgetScopeAttachmentService(scopeId: string): void {
  scopeServices.delete(scopeId);
}

/** Test hook: forgets every instance and closes the databases of their caches. */
export function resetFileServices(): void {
  for (const cache of openedCaches.splice(0)) cache.db.close();
  accountAttachments = undefined;
  accountAssets = undefined;
  scopeServices.clear();
}
