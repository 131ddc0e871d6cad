import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import {
  collectingSink,
  makeAsset,
  makeAttachment,
  memoryFileSource,
  patternBytes,
  snapshotTables,
} from '../testing/fixtures/backups';
import { useTestEngines } from '../testing/fixtures/engines';
import { readWithPython } from '../testing/fixtures/pythonZip';
import { makeArea, makeComment, makeHeading, makeItem, makeProject } from '../testing/fixtures/rows';
import { installAccountPort, noAccountPort } from '../ports/account';
import { sha256HexAsync } from '../util/crypto';
import { crc32 } from './crc32';
import { ARCHIVE_TABLES, BACKUP_LIMITS, type BackupLimits, type BackupManifest } from './manifest';
import {
  ARCHIVE_SLICE_BYTES,
  exportBackupBytes,
  type FileBytes,
  writeBackup,
  writeBackupArchive,
} from './writeBackup';

const newEngine = useTestEngines();
const utf8 = new TextDecoder();

function u32(bytes: Uint8Array, offset: number): number {
  return new DataView(bytes.buffer, bytes.byteOffset).getUint32(offset, true);
}
function u16(bytes: Uint8Array, offset: number): number {
  return new DataView(bytes.buffer, bytes.byteOffset).getUint16(offset, true);
}

interface ParsedEntry {
  name: string;
  header: number;
  data: Uint8Array;
}

/** Walks an archive the way the writer lays it out, checking every fixed field on the way. */
function parseArchive(archive: Uint8Array): { entries: ParsedEntry[]; directoryOffset: number } {
  const end = archive.length - 22;
  expect(u32(archive, end)).toBe(0x06054b50);
  const count = u16(archive, end + 10);
  expect(u16(archive, end + 8)).toBe(count);
  const directorySize = u32(archive, end + 12);
  const directoryOffset = u32(archive, end + 16);
  expect(directoryOffset + directorySize).toBe(end);
  const entries: ParsedEntry[] = [];
  let cursor = directoryOffset;
  for (let i = 0; i < count; i += 1) {
    expect(u32(archive, cursor)).toBe(0x02014b50);
    expect([archive[cursor + 4], archive[cursor + 5], u16(archive, cursor + 6)]).toEqual([20, 0, 20]);
    expect([u16(archive, cursor + 8), u16(archive, cursor + 10)]).toEqual([0x0008, 0]);
    const crc = u32(archive, cursor + 16);
    const size = u32(archive, cursor + 20);
    expect(u32(archive, cursor + 24)).toBe(size);
    const nameLength = u16(archive, cursor + 28);
    expect([u16(archive, cursor + 30), u16(archive, cursor + 32), u16(archive, cursor + 34)]).toEqual([
      0, 0, 0,
    ]);
    expect([u16(archive, cursor + 36), u32(archive, cursor + 38)]).toEqual([0, 0]);
    const header = u32(archive, cursor + 42);
    const name = utf8.decode(archive.subarray(cursor + 46, cursor + 46 + nameLength));
    // The local header: fixed fields, nothing known yet of CRC and sizes.
    expect(u32(archive, header)).toBe(0x04034b50);
    expect([u16(archive, header + 4), u16(archive, header + 6), u16(archive, header + 8)]).toEqual([
      20, 0x0008, 0,
    ]);
    expect([u32(archive, header + 14), u32(archive, header + 18), u32(archive, header + 22)]).toEqual([
      0, 0, 0,
    ]);
    expect([u16(archive, header + 26), u16(archive, header + 28)]).toEqual([nameLength, 0]);
    const dataStart = header + 30 + nameLength;
    const data = archive.subarray(dataStart, dataStart + size);
    const descriptor = dataStart + size;
    expect([u32(archive, descriptor), u32(archive, descriptor + 4)]).toEqual([0x08074b50, crc]);
    expect([u32(archive, descriptor + 8), u32(archive, descriptor + 12)]).toEqual([size, size]);
    expect(crc).toBe(crc32(data));
    entries.push({ name, header, data });
    cursor += 46 + nameLength;
  }
  return { entries, directoryOffset };
}

function manifestOf(entries: ParsedEntry[]): BackupManifest {
  const entry = entries.find((e) => e.name === 'manifest.json');
  return JSON.parse(utf8.decode(entry?.data)) as BackupManifest;
}

async function seedFiles() {
  const engine = newEngine();
  const db = engine.ctx.db;
  const shared = patternBytes(ARCHIVE_SLICE_BYTES * 2 + 10, 3);
  const icon = patternBytes(100, 5);
  await db.items.put(makeItem('item-1'));
  await db.projects.put(makeProject('project-1'));
  await db.attachments.bulkPut([
    await makeAttachment('att-a', shared),
    await makeAttachment('att-b', shared, { filename: 'copy.bin' }),
    await makeAttachment('att-gone', patternBytes(10, 9), { deletedAt: '2025-01-02T00:00:00.000Z' }),
  ]);
  await db.assets.put(await makeAsset('icon-1', icon));
  const source = memoryFileSource(
    new Map<string, FileBytes>([
      ['att-a', shared],
      ['att-b', shared.slice()],
      ['att-gone', patternBytes(10, 9)],
      ['icon-1', new Blob([icon as BlobPart])],
    ]),
  );
  return { engine, shared, icon, source };
}

describe('writeBackup', () => {
  it('writes an empty database as the two manifest entries with fourteen empty tables', async () => {
    const engine = newEngine();
    const out = collectingSink();
    const progress: [number, number][] = [];
    await writeBackup(engine.ctx, memoryFileSource(new Map()), out.sink, (done, total) =>
      progress.push([done, total]),
    );
    const archive = out.bytes();
    const { entries } = parseArchive(archive);
    expect(entries.map((e) => e.name)).toEqual(['manifest.json', 'manifest.sha256']);
    const manifest = manifestOf(entries);
    expect(Object.keys(manifest)).toEqual(['format', 'version', 'exportedAt', 'tables', 'files']);
    expect(Object.keys(manifest.tables)).toEqual([...ARCHIVE_TABLES]);
    expect(Object.values(manifest.tables).every((rows) => rows.length === 0)).toBe(true);
    expect(manifest.files).toEqual([]);
    expect(progress).toEqual([[0, 0]]);
    expect(out.pieces.at(-1)?.length).toBe(22 + 120);
  });

  it('lays out headers, descriptors, directory and dates as the ZIP standard reads them', async () => {
    const { engine, shared, icon, source } = await seedFiles();
    const out = collectingSink();
    const progress: [number, number][] = [];
    await writeBackup(engine.ctx, source, out.sink, (done, total) => progress.push([done, total]));
    const archive = out.bytes();
    const { entries } = parseArchive(archive);
    const sharedDigest = await sha256HexAsync(shared);
    const iconDigest = await sha256HexAsync(icon);
    expect(entries.map((e) => e.name)).toEqual([
      `blobs/${sharedDigest}`,
      `blobs/${iconDigest}`,
      'manifest.json',
      'manifest.sha256',
    ]);
    // 2025-01-01 10:00 UTC is 11:00 in Berlin: the headers hold local time.
    for (const entry of entries)
      expect([u16(archive, entry.header + 10), u16(archive, entry.header + 12)]).toEqual([
        11 << 11,
        (45 << 9) | (1 << 5) | 1,
      ]);

    const manifest = manifestOf(entries);
    expect(manifest.files).toEqual([
      {
        id: 'att-a',
        kind: 'attachments',
        path: `blobs/${sharedDigest}`,
        checksum: sharedDigest,
        size: shared.length,
        mime: 'application/octet-stream',
      },
      {
        id: 'att-b',
        kind: 'attachments',
        path: `blobs/${sharedDigest}`,
        checksum: sharedDigest,
        size: shared.length,
        mime: 'application/octet-stream',
      },
      {
        id: 'icon-1',
        kind: 'assets',
        path: `blobs/${iconDigest}`,
        checksum: iconDigest,
        size: icon.length,
        mime: 'image/png',
      },
    ]);
    expect(manifest.tables.attachments.map((row) => row.id)).toEqual(['att-a', 'att-b']);
    expect(source.asked).toEqual(['att-a', 'att-b', 'icon-1']);
    expect(progress).toEqual([
      [0, 3],
      [1, 3],
      [2, 3],
      [3, 3],
    ]);
    const digestEntry = entries[3]?.data as Uint8Array;
    expect(digestEntry.length).toBe(64);
    expect(utf8.decode(digestEntry)).toBe(await sha256HexAsync(entries[2]?.data as Uint8Array));

    // Pieces: header, slices of at most 64 KiB, descriptor; the directory and end record last, whole.
    const sizes = out.pieces.map((piece) => piece.length);
    expect(sizes.slice(0, 5)).toEqual([30 + 70, ARCHIVE_SLICE_BYTES, ARCHIVE_SLICE_BYTES, 10, 16]);
    expect(sizes.at(-1)).toBe(22 + 120 + 116 * 2);
    expect(Math.max(...sizes)).toBeLessThanOrEqual(ARCHIVE_SLICE_BYTES);
  });

  it('writes archives that fflate and Python read back byte for byte', async () => {
    const { engine, shared, icon, source } = await seedFiles();
    const archive = await exportBackupBytes(engine.ctx, source);
    const read = unzipSync(archive);
    expect(Object.keys(read)).toHaveLength(4);
    expect(read[`blobs/${await sha256HexAsync(shared)}`]).toEqual(shared);
    expect(read[`blobs/${await sha256HexAsync(icon)}`]).toEqual(icon);

    const python = readWithPython(archive);
    expect(python.bad).toBeNull();
    const ours = parseArchive(archive).entries;
    expect(python.entries).toEqual(
      await Promise.all(
        ours.map(async (entry) => ({
          name: entry.name,
          method: 0,
          flags: 0x0008,
          size: entry.data.length,
          sha256: await sha256HexAsync(entry.data),
        })),
      ),
    );
  });

  it('never runs ahead of a sink that holds a piece, and stops on its failure', async () => {
    const { engine, source } = await seedFiles();
    let release!: () => void;
    let calls = 0;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const run = writeBackup(engine.ctx, source, async () => {
      calls += 1;
      if (calls === 1) await held;
    });
    await expect.poll(() => calls).toBe(1);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(calls).toBe(1);
    expect(source.asked).toEqual(['att-a']);
    release();
    await run;
    expect(source.asked).toEqual(['att-a', 'att-b', 'icon-1']);

    const failing = new Error('disk full');
    let received = 0;
    await expect(
      writeBackup(engine.ctx, source, () => {
        received += 1;
        if (received === 3) throw failing;
      }),
    ).rejects.toBe(failing);
    expect(received).toBe(3);
  });

  it.each<[string, Partial<BackupLimits>, string]>([
    ['the declared file sizes', { bytes: 1000 }, 'Backup: archive exceeds the 512 MiB safety limit'],
    ['the manifest', { manifest: 100 }, 'Backup: manifest is too large'],
  ])('refuses an archive over its limit of %s', async (_, limits, message) => {
    const { engine, source } = await seedFiles();
    const out = collectingSink();
    await expect(
      writeBackupArchive(engine.ctx, source, out.sink, { limits: { ...BACKUP_LIMITS, ...limits } }),
    ).rejects.toThrow(message);
    if (limits.bytes !== undefined) expect(out.pieces).toEqual([]);
  });

  it('stops before the piece that would pass the output limit reaches the sink', async () => {
    const engine = newEngine();
    const bytes = patternBytes(5000, 4);
    await engine.ctx.db.items.put(makeItem('item-1'));
    await engine.ctx.db.attachments.put(await makeAttachment('att-a', bytes));
    const source = memoryFileSource(new Map([['att-a', bytes]]));
    const whole = parseArchive(await exportBackupBytes(engine.ctx, source)).entries;
    const manifestSize = whole.find((e) => e.name === 'manifest.json')?.data.length ?? 0;
    // File bytes and manifest both fit their own limits; the headers around them do not.
    const limits = { ...BACKUP_LIMITS, bytes: bytes.length, manifest: manifestSize };
    const out = collectingSink();
    await expect(writeBackupArchive(engine.ctx, source, out.sink, { limits })).rejects.toThrow(
      'Backup: archive exceeds the safety limit',
    );
    const received = out.pieces.reduce((sum, piece) => sum + piece.length, 0);
    expect(received).toBeLessThanOrEqual(bytes.length + manifestSize);
    expect(received).toBeGreaterThan(bytes.length);
  });

  it.each([
    [
      'bytes that no longer match the checksum',
      (bytes: Uint8Array) => new Map([['att-a', bytes.map((b) => b ^ 1)]]),
      'Backup: file integrity mismatch',
    ],
    ['no bytes to be had', () => new Map(), 'Backup: a file is unavailable; connect to sync and retry'],
  ])('fails on %s and writes nothing after it', async (_, files, message) => {
    const { engine, shared } = await seedFiles();
    const out = collectingSink();
    await expect(writeBackup(engine.ctx, memoryFileSource(files(shared)), out.sink)).rejects.toThrow(message);
    expect(out.pieces).toEqual([]);
  });

  it('writes what it left out to the debug log of the account layer', async () => {
    const engine = newEngine();
    await engine.ctx.db.comments.put(makeComment('c-orphan', 'no-such-item'));
    const logged: [string, string, string][] = [];
    installAccountPort({
      ...noAccountPort(),
      debugLog: (category, level, message) => void logged.push([category, level, message]),
    });
    try {
      await writeBackup(engine.ctx, memoryFileSource(new Map()), collectingSink().sink);
    } finally {
      installAccountPort(noAccountPort());
    }
    expect(logged).toEqual([['general', 'info', expect.stringContaining('1 comments')]]);
  });

  it('refuses a parent cycle in its own manifest', async () => {
    const engine = newEngine();
    await engine.ctx.db.items.put(makeItem('loop', { parentId: 'loop' }));
    await expect(exportBackupBytes(engine.ctx, memoryFileSource(new Map()))).rejects.toThrow(
      'Backup: hierarchy contains a cycle',
    );
  });

  describe('rows whose owner or parent is gone', () => {
    const gone = { deletedAt: '2025-01-02T00:00:00.000Z' };
    it.each([
      ['a subtask of a deleted item', 'items', 'sub', { parentId: null }],
      ['an item of a deleted project', 'items', 'in-project', { projectId: null }],
      ['an item of a deleted area', 'items', 'in-area', { areaId: null }],
      ['a project of a deleted area', 'projects', 'p-live', { areaId: null }],
      ['a sub-area of a deleted area', 'areas', 'a-child', { parentId: null }],
      ['a comment of a deleted item', 'comments', 'c-orphan', undefined],
      ['an attachment of a deleted comment', 'attachments', 'att-orphan', undefined],
      ['a heading of a deleted project', 'headings', 'h-orphan', undefined],
      ['an icon of a deleted area', 'assets', 'icon-orphan', undefined],
    ])('archive %s with the reference cleared or the row left out', async (_, table, id, cleared) => {
      const engine = newEngine();
      const db = engine.ctx.db;
      const bytes = patternBytes(40, 2);
      await db.areas.bulkPut([makeArea('a-gone', gone), makeArea('a-child', { parentId: 'a-gone' })]);
      await db.projects.bulkPut([makeProject('p-gone', gone), makeProject('p-live', { areaId: 'a-gone' })]);
      await db.items.bulkPut([
        makeItem('parent', gone),
        makeItem('sub', { parentId: 'parent' }),
        makeItem('in-project', { projectId: 'p-gone' }),
        makeItem('in-area', { areaId: 'a-gone' }),
      ]);
      await db.headings.put(makeHeading('h-orphan', 'p-gone'));
      await db.comments.bulkPut([makeComment('c-gone', 'sub', gone), makeComment('c-orphan', 'parent')]);
      await db.attachments.put(
        await makeAttachment('att-orphan', bytes, { itemId: null, commentId: 'c-gone' }),
      );
      await db.assets.put(await makeAsset('icon-orphan', bytes, { projectId: null, areaId: 'a-gone' }));
      const before = await snapshotTables(db);
      const logged: string[] = [];
      const out = collectingSink();
      await writeBackupArchive(engine.ctx, memoryFileSource(new Map()), out.sink, {
        log: (line) => logged.push(line),
      });

      const manifest = manifestOf(parseArchive(out.bytes()).entries);
      const row = manifest.tables[table as (typeof ARCHIVE_TABLES)[number]].find((r) => r.id === id);
      if (cleared === undefined) {
        expect(row).toBeUndefined();
        expect(logged.some((line) => line.includes(table))).toBe(true);
      } else {
        expect(row).toMatchObject(cleared);
      }
      expect(manifest.files).toEqual([]);
      expect(await snapshotTables(db)).toEqual(before);
    });
  });
});
