/**
 * The Quick Add dialog's draft manifests: a meta entry per staged file that names the item it
 * belongs to, so that bytes staged before the page died are either attached to the saved item or
 * cleaned away at the next start. Manifests are written directly (meta is not synced).
 */
import type { AppEngine } from '../engine/engine';
import type { Attachment, JsonObject } from '../model/records';
import { isLive } from '../repo/repositories';
import { bodyReferencesAttachment } from '../text/richText';
import { isPlainObject } from '../util/json';

export const QUICK_ADD_DRAFT_PREFIX = 'quick-add-draft:';
export const QUICK_ADD_DRAFT_VERSION = 1;

export interface DraftFile {
  id: string;
  filename: string;
  mime: string;
  size: number;
  checksum: string;
  width?: number;
  height?: number;
}

export interface QuickAddDraftManifest {
  version: number;
  id: string;
  itemId: string;
  createdAt: string;
  /** Absent in the stub written before the bytes are staged. */
  prepared?: DraftFile;
}

export interface DraftRecovery {
  recovered: number;
  discarded: number;
  failed: number;
}

/** What recovery needs of an attachment service. */
export interface DraftBytes {
  discardLocal(id: string, options: { strict?: boolean }): Promise<void>;
}

/** The moment this page started: manifests written since belong to a live dialog. */
let pageStartedAt = new Date().toISOString();
/** Attachment ids whose drafts a dialog of this page holds. */
const liveDrafts = new Set<string>();

/** Marks a draft as held by this page's dialog until the returned function runs. */
export function registerLiveQuickAddDraft(attachmentId: string): () => void {
  liveDrafts.add(attachmentId);
  return () => {
    liveDrafts.delete(attachmentId);
  };
}

/** Test hook: forgets live drafts and sets the page's start time (now by default). */
export function resetQuickAddDraftState(startedAt: string = new Date().toISOString()): void {
  liveDrafts.clear();
  pageStartedAt = startedAt;
}

export function quickAddDraftKey(attachmentId: string): string {
  return QUICK_ADD_DRAFT_PREFIX + attachmentId;
}

function draftFile(prepared: DraftFile): DraftFile {
  const file: DraftFile = {
    id: prepared.id,
    filename: prepared.filename,
    mime: prepared.mime,
    size: prepared.size,
    checksum: prepared.checksum,
  };
  if (prepared.width !== undefined) file.width = prepared.width;
  if (prepared.height !== undefined) file.height = prepared.height;
  return file;
}

async function writeManifest(engine: AppEngine, manifest: QuickAddDraftManifest): Promise<void> {
  await engine.ctx.db.meta.put({
    key: quickAddDraftKey(manifest.id),
    value: manifest as unknown as JsonObject,
  });
}

/** The manifest written before a file is staged: it points at the bytes about to exist. */
export function saveQuickAddDraftStub(
  engine: AppEngine,
  attachmentId: string,
  itemId: string,
): Promise<void> {
  return writeManifest(engine, {
    version: QUICK_ADD_DRAFT_VERSION,
    id: attachmentId,
    itemId,
    createdAt: engine.ctx.clock.nowIso(),
  });
}

/** The manifest of a staged file, with what recovery needs to write its row. */
export function saveQuickAddDraft(engine: AppEngine, itemId: string, prepared: DraftFile): Promise<void> {
  return writeManifest(engine, {
    version: QUICK_ADD_DRAFT_VERSION,
    id: prepared.id,
    itemId,
    createdAt: engine.ctx.clock.nowIso(),
    prepared: draftFile(prepared),
  });
}

export async function deleteQuickAddDraft(engine: AppEngine, attachmentId: string): Promise<void> {
  await engine.ctx.db.meta.delete(quickAddDraftKey(attachmentId));
}

function readManifest(value: unknown): QuickAddDraftManifest | undefined {
  if (!isPlainObject(value) || value.version !== QUICK_ADD_DRAFT_VERSION) return undefined;
  if (typeof value.id !== 'string' || value.id === '') return undefined;
  return value as unknown as QuickAddDraftManifest;
}

/** Whether a dialog of this page may still own the manifest. */
function belongsToThisPage(manifest: QuickAddDraftManifest): boolean {
  if (liveDrafts.has(manifest.id)) return true;
  return typeof manifest.createdAt === 'string' && manifest.createdAt >= pageStartedAt;
}

/** "kept": the row already existed and keeps its bytes; only the manifest goes. */
type Outcome = 'recovered' | 'discarded' | 'kept';

async function recoverOne(
  engine: AppEngine,
  service: DraftBytes,
  manifest: QuickAddDraftManifest,
): Promise<Outcome> {
  const { ctx } = engine;
  const { id } = manifest;
  const row = await ctx.attachments.get(id);
  if (row !== undefined) {
    // The row was written: the bytes belong to it unless it was deleted.
    const outcome: Outcome = isLive(row) ? 'kept' : 'discarded';
    if (outcome === 'discarded') await service.discardLocal(id, { strict: true });
    await deleteQuickAddDraft(engine, id);
    return outcome;
  }
  const item = typeof manifest.itemId === 'string' ? await ctx.items.get(manifest.itemId) : undefined;
  const prepared = isPlainObject(manifest.prepared) ? manifest.prepared : undefined;
  if (
    item !== undefined &&
    isLive(item) &&
    prepared !== undefined &&
    bodyReferencesAttachment(item.body, id)
  ) {
    const restored: Attachment = {
      id,
      itemId: item.id,
      commentId: null,
      filename: prepared.filename,
      mime: prepared.mime,
      size: prepared.size,
      checksum: prepared.checksum,
      storageKey: null,
      thumbKey: null,
      status: 'local',
      createdAt: manifest.createdAt,
      updatedAt: ctx.clock.nowIso(),
    };
    if (typeof prepared.width === 'number') restored.width = prepared.width;
    if (typeof prepared.height === 'number') restored.height = prepared.height;
    await ctx.attachments.put(restored);
    await deleteQuickAddDraft(engine, id);
    return 'recovered';
  }
  await service.discardLocal(id, { strict: true });
  await deleteQuickAddDraft(engine, id);
  return 'discarded';
}

/**
 * Settles the drafts an earlier page left behind: a file whose item was saved with its inline
 * image gets its row back, any other is discarded. Drafts of this page's dialogs are left alone;
 * a failing entry is counted and its manifest kept for the next start.
 */
export async function recoverQuickAddDrafts(engine: AppEngine, service: DraftBytes): Promise<DraftRecovery> {
  const counts: DraftRecovery = { recovered: 0, discarded: 0, failed: 0 };
  const entries = await engine.ctx.db.meta.where('key').startsWith(QUICK_ADD_DRAFT_PREFIX).toArray();
  let rowsWritten = false;
  for (const entry of entries) {
    const manifest = readManifest(entry.value);
    if (manifest === undefined || belongsToThisPage(manifest)) continue;
    try {
      const outcome = await recoverOne(engine, service, manifest);
      if (outcome === 'kept') continue;
      counts[outcome] += 1;
      if (outcome === 'recovered') rowsWritten = true;
    } catch {
      counts.failed += 1;
    }
  }
  if (rowsWritten) engine.bus.notifyChange();
  return counts;
}
