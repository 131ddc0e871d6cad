// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import {
  createDesktopPlatform,
  exportBackupBytes,
  openBackupArchive,
  sha256HexAsync,
  type PlatformAdapter,
  type SaveWriter,
} from '@core';
import {
  createFakeHost,
  createMemoryStorage,
  installFakeAccountPort,
  makeItem,
  resetFileServices,
  useStoreEngines,
  type FakeHost,
  type TestEngine,
} from '@core/testing';
import { useI18n } from '@i18n';
import BackupSettings from './BackupSettings.vue';
import { BACKUP_SETTINGS_OPTIONS, type BackupSettingsOptions } from './backupSettingsOptions';
import { useBackupSettings } from './useBackupSettings';

// An export runs a snapshot, hashing and many host calls: give a loaded machine room.
configure({ asyncUtilTimeout: 15_000 });

const { t, setLocale } = useI18n();
const NOW = Date.parse('2026-03-04T05:06:07.000Z');
const SAVED_PATH = '/home/user/quoma.quomabackup';
const FILE_BYTES = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]);

const newEngine = useStoreEngines();
let engine: TestEngine;
let host: FakeHost;
let desktop: PlatformAdapter;

/** An item with one attachment whose bytes an earlier restore left on the device. */
async function seedAttachment(target: TestEngine): Promise<void> {
  const db = target.ctx.db;
  const digest = await sha256HexAsync(FILE_BYTES);
  await db.items.put(makeItem('item-1', { title: 'Pack the tent' }));
  await db.attachments.put({
    id: 'att-1',
    itemId: 'item-1',
    commentId: null,
    filename: 'tent.bin',
    mime: 'application/octet-stream',
    size: FILE_BYTES.length,
    checksum: `sha256:${digest}`,
    storageKey: null,
    thumbKey: null,
    status: 'local',
    createdAt: '2025-01-01T10:00:00.000Z',
    updatedAt: '2025-01-01T10:00:00.000Z',
  } as never);
  await db.localFiles.put({
    id: 'att-1',
    buffer: FILE_BYTES.slice().buffer,
    mime: 'application/octet-stream',
    checksum: digest,
    size: FILE_BYTES.length,
  });
}

/** A save writer whose pieces wait for `release`, so the page can be looked at mid-export. */
function heldWriter(inner: SaveWriter): { writer: SaveWriter; release: () => void } {
  let release = () => undefined as void;
  const gate = new Promise<void>((resolve) => {
    release = resolve;
  });
  return {
    writer: {
      write: async (bytes) => {
        await gate;
        await inner.write(bytes);
      },
      close: () => inner.close(),
      abort: () => inner.abort(),
    },
    release,
  };
}

function platformWith(files: Partial<PlatformAdapter['files']>): () => PlatformAdapter {
  return () => ({ ...desktop, files: { ...desktop.files, ...files } });
}

function renderPage(options: BackupSettingsOptions = {}) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', name: 'settings', component: { template: '<div />' } },
      { path: '/trash', name: 'trash', component: { template: '<div />' } },
    ],
  });
  render(BackupSettings, {
    global: {
      plugins: [router],
      provide: {
        [BACKUP_SETTINGS_OPTIONS as symbol]: { platform: () => desktop, now: () => NOW, ...options },
      },
    },
  });
  return router;
}

const saveButton = () => screen.getByRole('button', { name: new RegExp(t('settings.saveBackup')) });
const restoreButton = () => screen.getByRole('button', { name: new RegExp(t('settings.import')) });
const fileInput = () => document.querySelector('input[data-backup-file]') as HTMLInputElement;

async function pick(file: File): Promise<void> {
  Object.defineProperty(fileInput(), 'files', { value: [file], configurable: true });
  await fireEvent.change(fileInput());
}

function archiveFile(bytes: Uint8Array, name = 'backup.quomabackup'): File {
  return new File([bytes as BlobPart], name);
}

beforeEach(async () => {
  setLocale('en');
  vi.stubGlobal('localStorage', createMemoryStorage());
  resetFileServices();
  installFakeAccountPort();
  engine = newEngine();
  engine.clock.set('2026-03-04T05:06:07.000Z');
  host = createFakeHost({ now: () => NOW });
  host.state.saveDialog = () => SAVED_PATH;
  desktop = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('saving a backup', () => {
  it('streams the archive to the chosen file, shows files written over the total, then the time', async () => {
    await seedAttachment(engine);
    let held: ReturnType<typeof heldWriter> | undefined;
    renderPage({
      platform: platformWith({
        beginSave: async (request) => {
          const inner = await desktop.files.beginSave(request);
          held = inner === null ? undefined : heldWriter(inner);
          return held?.writer ?? null;
        },
      }),
    });
    await fireEvent.click(saveButton());
    const bar = await screen.findByRole('progressbar');
    await waitFor(() => expect(bar.getAttribute('aria-valuetext')).toBe('Files: 0 of 1'));
    expect(saveButton()).toHaveProperty('disabled', true);
    expect(restoreButton()).toHaveProperty('disabled', true);
    held?.release();

    await waitFor(() => expect(host.files.has(SAVED_PATH)).toBe(true));
    expect(host.callsOf('backup_begin')).toEqual([{ name: 'quoma-backup-2026-03-04.quomabackup' }]);
    const opened = await openBackupArchive(host.files.get(SAVED_PATH) as Uint8Array);
    expect(opened.manifest.tables.items.map((row) => row.id)).toEqual(['item-1']);
    expect(opened.manifest.files.map((file) => file.checksum)).toEqual([await sha256HexAsync(FILE_BYTES)]);
    await screen.findByText(/^Last backup: /);
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(localStorage.getItem('corvane.last-export')).toBe(new Date(NOW).toISOString());
  });

  it('ends quietly when the save dialog is cancelled: no file, no text, no recorded export', async () => {
    host.state.saveDialog = () => null;
    renderPage();
    await fireEvent.click(saveButton());
    await waitFor(() => expect(saveButton()).toHaveProperty('disabled', false));
    expect(host.files.size).toBe(0);
    expect(screen.queryByText(/^Last backup/)).toBeNull();
    expect(screen.queryByText(t('usability.backupFailed'))).toBeNull();
    expect(localStorage.getItem('corvane.last-export')).toBeNull();
  });

  it('stops a running export on Cancel: the writer is aborted and no file is left', async () => {
    await seedAttachment(engine);
    let held: ReturnType<typeof heldWriter> | undefined;
    renderPage({
      platform: platformWith({
        beginSave: async (request) => {
          const inner = await desktop.files.beginSave(request);
          held = inner === null ? undefined : heldWriter(inner);
          return held?.writer ?? null;
        },
      }),
    });
    await fireEvent.click(saveButton());
    await screen.findByRole('progressbar');
    await fireEvent.click(screen.getByRole('button', { name: t('common.cancel') }));
    held?.release();
    await waitFor(() => expect(saveButton()).toHaveProperty('disabled', false));
    expect(host.callsOf('backup_abort')).toHaveLength(1);
    expect(host.callsOf('backup_finish')).toHaveLength(0);
    expect(host.writers.size).toBe(0);
    expect(host.files.size).toBe(0);
    expect(screen.queryByText(t('usability.backupFailed'))).toBeNull();
  });

  it.each([
    ['the writer table is unusable', (h: FakeHost) => (h.state.writerTableUsable = false)],
    [
      'a piece is refused',
      (h: FakeHost) => {
        const native = h.raw.invoke.bind(h.raw);
        h.raw.invoke = (cmd, args) =>
          cmd === 'backup_write' ? Promise.reject('backup-write-failed') : native(cmd, args);
      },
    ],
  ])('shows the failed text, never the host code, when %s; nothing is left', async (_name, breakHost) => {
    await seedAttachment(engine);
    breakHost(host);
    renderPage();
    await fireEvent.click(saveButton());
    await screen.findByText(t('usability.backupFailed'));
    expect(document.body.textContent).not.toMatch(/backup-write|writer-unavailable/);
    expect(host.files.size).toBe(0);
  });

  it('shows the offline text when a file has no bytes anywhere, and leaves no file', async () => {
    await seedAttachment(engine);
    await engine.ctx.db.localFiles.clear();
    renderPage();
    await fireEvent.click(saveButton());
    await screen.findByText(t('usability.backupOffline'));
    expect(host.files.size).toBe(0);
    expect(host.writers.size).toBe(0);
  });
});

describe('restoring a backup', () => {
  async function exported(): Promise<Uint8Array> {
    await seedAttachment(engine);
    return exportBackupBytes(engine.ctx, {
      getAttachment: () => FILE_BYTES,
      getAsset: () => null,
    });
  }

  it('previews an archive, merges it on confirm and says how many records came', async () => {
    const bytes = await exported();
    await engine.ctx.db.items.clear();
    await engine.ctx.db.attachments.clear();
    renderPage();
    await pick(archiveFile(bytes, 'old.json'));
    const dialog = await screen.findByRole('alertdialog');
    within(dialog).getByText('Add: 2. Update: 0. Keep unchanged: 0. Files: 1.');
    await fireEvent.click(within(dialog).getByRole('button', { name: t('settings.import') }));
    await screen.findByText('Records imported: 2');
    expect((await engine.ctx.db.items.get('item-1'))?.title).toBe('Pack the tent');
    expect(fileInput().value).toBe('');
  });

  it('forgets the file when the preview is cancelled and writes nothing', async () => {
    const bytes = await exported();
    await engine.ctx.db.items.clear();
    renderPage();
    await pick(archiveFile(bytes));
    const dialog = await screen.findByRole('alertdialog');
    await fireEvent.click(within(dialog).getByRole('button', { name: t('common.cancel') }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(await engine.ctx.db.items.count()).toBe(0);
  });

  const damaged: [string, (bytes: Uint8Array) => Uint8Array, string][] = [
    ['a truncated archive', (bytes) => bytes.slice(0, bytes.length - 10), 'usability.backupFailed'],
    [
      'a flipped byte in a file',
      (bytes) => {
        const copy = bytes.slice();
        copy[40] = (copy[40] ?? 0) ^ 0xff;
        return copy;
      },
      'usability.backupFailed',
    ],
    [
      'a piece of 10 bytes beginning with PK',
      () => new Uint8Array([0x50, 0x4b, 3, 4, 0, 0, 0, 0, 0, 0]),
      'usability.backupTooLarge',
    ],
    [
      'a .quomabackup that is no ZIP file',
      () => new TextEncoder().encode('not a zip'),
      'usability.backupFailed',
    ],
  ];

  it.each(damaged)('refuses %s with the page text and changes nothing', async (_name, damage, text) => {
    const bytes = damage(await exported());
    await engine.ctx.db.items.put(makeItem('local-1'));
    const before = await engine.ctx.db.items.toArray();
    renderPage();
    await pick(archiveFile(bytes));
    await screen.findByText(t(text as 'usability.backupFailed'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(await engine.ctx.db.items.toArray()).toEqual(before);
  });

  it('restores an older JSON backup after a preview without counts, ending with the legacy note', async () => {
    const legacy = {
      version: 1,
      exportedAt: '2024-01-01T00:00:00.000Z',
      areas: [],
      projects: [],
      items: [makeItem('old-1', { title: 'From the old days' })],
    };
    renderPage();
    await pick(new File([JSON.stringify(legacy)], 'old.quomabackup'));
    const dialog = await screen.findByRole('alertdialog');
    within(dialog).getByText(t('usability.legacyBeforeImport'));
    await fireEvent.click(within(dialog).getByRole('button', { name: t('settings.import') }));
    await screen.findByText(`Records imported: 1 ${t('settings.legacyBackupRestored')}`);
    expect((await engine.ctx.db.items.get('old-1'))?.title).toBe('From the old days');
  });

  it('refuses a JSON backup with a far-future change time before any dialog', async () => {
    const legacy = {
      version: 1,
      areas: [],
      projects: [],
      items: [makeItem('old-1', { updatedAt: '2099-01-01T00:00:00.000Z' })],
    };
    renderPage();
    await pick(new File([JSON.stringify(legacy)], 'old.json'));
    await screen.findByText(t('usability.backupFailed'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(await engine.ctx.db.items.count()).toBe(0);
  });
});

describe('useBackupSettings', () => {
  it('refuses a restore while another runs, and reads a JSON file of the cap but not one byte more', async () => {
    const model = useBackupSettings({ platform: () => desktop, now: () => NOW });
    const legacy = new TextEncoder().encode(
      JSON.stringify({ version: 1, areas: [], projects: [], items: [] }),
    );
    const first = model.importFile(new File([legacy as BlobPart], 'a.json'));
    await expect(model.importFile(new File([legacy as BlobPart], 'a.json'))).rejects.toThrow(
      'Backup operation already in progress',
    );
    await expect(first).resolves.toBe(0);

    const atCap = new Uint8Array(16_777_216).fill(0x20);
    atCap.set(legacy);
    expect(await model.preview(new File([atCap as BlobPart], 'cap.json'))).toMatchObject({
      legacy: true,
      added: 0,
    });
    const over = new Uint8Array(16_777_217).fill(0x20);
    expect(await model.preview(new File([over as BlobPart], 'over.json'))).toBeNull();
    expect(model.error.value).toBe(t('usability.backupTooLarge'));
  });
});
