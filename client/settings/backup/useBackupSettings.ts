/**
 * The backup page's model: one backup operation at a time (export, preview or restore), its
 * progress line and error text, and the time of the last export of this account.
 */
import { ref } from 'vue';
import {
  accountPort,
  exportBackupBytes,
  engineOf,
  perAccountStorageKey,
  previewBackup,
  restoreBackup,
  restoreLegacyBackup,
  useAreasStore,
  useAssetService,
  useAttachmentService,
  useHeadingsStore,
  useItemsStore,
  useProjectsStore,
  usePlatform,
  validateLegacyBackup,
  writeBackup,
  type Asset,
  type Attachment,
  type BackupFileSource,
  type BackupPreview,
} from '@core';
import { useI18n } from '@i18n';
import {
  BACKUP_BUSY_MESSAGE,
  BACKUP_CAPS,
  BACKUP_MIME,
  backupErrorText,
  backupFileName,
  backupKindOf,
  LAST_EXPORT_KEY,
  type BackupKind,
} from './backupFiles';
import type { BackupSettingsOptions } from './backupSettingsOptions';

export interface BackupPreviewResult extends BackupPreview {
  legacy: boolean;
}

/** The most records an import event reports. */
const IMPORT_EVENT_CAP = 100_000;

/** Raised inside the export's sink when the person cancels it; never shown. */
class ExportCancelled extends Error {
  constructor() {
    super('export cancelled');
  }
}

function readStored(key: string): string {
  try {
    return localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // A full or closed storage only loses the reminder of the last export.
  }
}

async function kindOf(file: Blob): Promise<BackupKind> {
  return backupKindOf(new Uint8Array(await file.slice(0, 4).arrayBuffer()));
}

async function parseJson(file: Blob): Promise<unknown> {
  return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(await file.arrayBuffer()));
}

function accountFileSource(): BackupFileSource {
  const attachments = useAttachmentService();
  const assets = useAssetService();
  return {
    getAttachment: (row) => attachments.getBlob(row as unknown as Attachment, 'full'),
    getAsset: (row) => assets.getBlob(row as unknown as Asset),
  };
}

export function useBackupSettings(options: BackupSettingsOptions = {}) {
  const platform = options.platform ?? usePlatform;
  const now = options.now ?? Date.now;
  const { t } = useI18n();
  const engine = engineOf(null);
  const lastExportKey = perAccountStorageKey(LAST_EXPORT_KEY);

  const busy = ref(false);
  const error = ref('');
  const progress = ref('');
  /** Files written and their total while an export runs; null before the first report. */
  const filesDone = ref<{ done: number; total: number } | null>(null);
  const exporting = ref(false);
  const lastExport = ref(readStored(lastExportKey));
  const legacyImport = ref(false);
  let cancelRequested = false;

  function recordExport(): void {
    accountPort().trackUsage('feature_used', { feature: 'export_backup' });
    lastExport.value = new Date(now()).toISOString();
    store(lastExportKey, lastExport.value);
  }

  async function streamExport(): Promise<void> {
    const files = platform().files;
    const name = backupFileName(new Date(now()));
    const source = accountFileSource();
    const writer = await files.beginSave({ name, mimeType: BACKUP_MIME });
    if (writer === null) return;
    try {
      await writeBackup(
        engine.ctx,
        source,
        async (bytes) => {
          if (cancelRequested) throw new ExportCancelled();
          await writer.write(bytes);
        },
        (done, total) => {
          filesDone.value = { done, total };
          progress.value = t('usability.backupProgress', { done, total });
        },
      );
      if (cancelRequested) throw new ExportCancelled();
      if (await writer.close()) recordExport();
    } catch (failure) {
      await writer.abort().catch(() => undefined);
      throw failure;
    }
  }

  /** Saves a complete backup of the active account's database to a file the person picks. */
  async function download(): Promise<void> {
    if (busy.value) return;
    busy.value = true;
    exporting.value = true;
    cancelRequested = false;
    error.value = '';
    filesDone.value = null;
    progress.value = t('settings.backupWorking');
    try {
      const files = platform().files;
      if (typeof files.beginSave === 'function') {
        await streamExport();
      } else {
        const bytes = await exportBackupBytes(engine.ctx, accountFileSource());
        const name = backupFileName(new Date(now()));
        if (await files.save({ name, mimeType: BACKUP_MIME, data: bytes })) recordExport();
      }
    } catch (failure) {
      if (!(failure instanceof ExportCancelled)) error.value = t(backupErrorText(failure));
    } finally {
      busy.value = false;
      exporting.value = false;
      filesDone.value = null;
      progress.value = '';
    }
  }

  /** Stops a running export before its next piece; the partial file is thrown away. */
  function cancelExport(): void {
    if (exporting.value) cancelRequested = true;
  }

  /** What restoring the file would change, or null (busy, or failed with `error` set). */
  async function preview(file: Blob): Promise<BackupPreviewResult | null> {
    if (busy.value) return null;
    busy.value = true;
    error.value = '';
    progress.value = t('usability.checkingBackup');
    try {
      const kind = await kindOf(file);
      if (file.size > BACKUP_CAPS[kind]) throw new Error('too large');
      if (kind === 'archive') return { ...(await previewBackup(engine.ctx, file)), legacy: false };
      const doc = await parseJson(file);
      validateLegacyBackup(doc, Date.parse(engine.ctx.clock.nowIso()));
      return {
        exportedAt: typeof doc.exportedAt === 'string' ? doc.exportedAt : '',
        added: doc.items.length + doc.projects.length + doc.areas.length,
        updated: 0,
        kept: 0,
        files: 0,
        legacy: true,
      };
    } catch (failure) {
      error.value = t(backupErrorText(failure));
      return null;
    } finally {
      busy.value = false;
      progress.value = '';
    }
  }

  async function merge(file: Blob): Promise<number> {
    const kind = await kindOf(file);
    if (file.size > BACKUP_CAPS[kind]) throw new Error('Backup file is too large');
    legacyImport.value = kind === 'json';
    const imported =
      kind === 'archive'
        ? (await restoreBackup(engine.ctx, file)).imported
        : (await restoreLegacyBackup(engine.ctx, await parseJson(file))).imported;
    await Promise.all([
      useItemsStore().reload(),
      useAreasStore().reload(),
      useProjectsStore().reload(),
      useHeadingsStore().reload(),
    ]);
    engine.bus.notifyChange();
    accountPort().trackUsage('feature_used', { feature: 'restore_backup' });
    accountPort().trackUsage('import.completed', {
      source: 'backup',
      items: Math.min(imported, IMPORT_EVENT_CAP),
    });
    return imported;
  }

  /** Merges the file into the active database; answers the records written, fails with the text to show. */
  async function importFile(file: Blob): Promise<number> {
    if (busy.value) throw new Error(BACKUP_BUSY_MESSAGE);
    busy.value = true;
    error.value = '';
    try {
      return await merge(file);
    } catch (failure) {
      throw new Error(t(backupErrorText(failure)));
    } finally {
      busy.value = false;
    }
  }

  return {
    preview,
    progress,
    filesDone,
    exporting,
    lastExport,
    busy,
    error,
    legacyImport,
    download,
    cancelExport,
    importFile,
  };
}
