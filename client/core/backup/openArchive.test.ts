import { zipSync } from 'fflate';
import { beforeAll, describe, expect, it } from 'vitest';
import { makeAttachment, memoryFileSource, patternBytes } from '../testing/fixtures/backups';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { sha256HexAsync } from '../util/crypto';
import { memoryByteSource } from './byteSource';
import { ARCHIVE_TABLES, BACKUP_LIMITS } from './manifest';
import { openArchiveSource, openBackupArchive, previewBackup } from './openArchive';
import { exportBackupBytes } from './writeBackup';
import { centralDirectory, dataDescriptor, dosTime, localHeader, type WrittenEntry } from './zipWriter';
import { readArchiveDirectory, readBackupArchive } from './zipReader';
import { crc32 } from './crc32';

const newEngine = useTestEngines();
const encoder = new TextEncoder();
const AT = dosTime(new Date(2025, 0, 1, 12));

/** An archive of the given entries in the writer's layout, with an optional comment on the end record. */
function buildArchive(entries: [string, Uint8Array][], comment = new Uint8Array(0)): Uint8Array {
  const parts: Uint8Array[] = [];
  const written: WrittenEntry[] = [];
  let offset = 0;
  for (const [name, data] of entries) {
    const header = localHeader(name, AT);
    const crc = crc32(data);
    parts.push(header, data, dataDescriptor(crc, data.length));
    written.push({ name, crc, size: data.length, offset });
    offset += header.length + data.length + 16;
  }
  const directory = centralDirectory(written, AT, offset);
  new DataView(directory.buffer).setUint16(directory.length - 2, comment.length, true);
  parts.push(directory, comment);
  const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let cursor = 0;
  for (const part of parts) {
    all.set(part, cursor);
    cursor += part.length;
  }
  return all;
}

function emptyManifest(): Uint8Array {
  const tables = Object.fromEntries(ARCHIVE_TABLES.map((t) => [t, []]));
  return encoder.encode(
    JSON.stringify({
      format: 'corvane-quoma-archive',
      version: 2,
      exportedAt: '2025-01-01T10:00:00.000Z',
      tables,
      files: [],
    }),
  );
}

async function manifestEntries(manifest = emptyManifest()): Promise<[string, Uint8Array][]> {
  return [
    ['manifest.json', manifest],
    ['manifest.sha256', encoder.encode(await sha256HexAsync(manifest))],
  ];
}

function patch(archive: Uint8Array, offset: number, bytes: number[]): Uint8Array {
  const copy = archive.slice();
  copy.set(bytes, offset);
  return copy;
}

/** Offset of the first central directory record of an archive built here. */
function directoryOffset(archive: Uint8Array): number {
  return new DataView(archive.buffer).getUint32(archive.length - 6, true);
}

describe('readBackupArchive', () => {
  let valid: Uint8Array;
  beforeAll(async () => {
    valid = buildArchive(await manifestEntries());
  });

  it('finds each entry by its name, reading nothing of the data', async () => {
    const entries = await readBackupArchive(valid);
    expect([...entries.keys()]).toEqual(['manifest.json', 'manifest.sha256']);
    expect(entries.get('manifest.json')).toEqual({ offset: 30 + 13, length: emptyManifest().length });
  });

  it('reads an archive with the longest comment', async () => {
    const archive = buildArchive(await manifestEntries(), new Uint8Array(65_535).fill(0x50));
    expect((await readBackupArchive(archive)).size).toBe(2);
  });

  it('refuses too small or too large inputs before reading anything', async () => {
    const reads: number[] = [];
    const source = (size: number) => ({
      size,
      read: async (offset: number) => {
        reads.push(offset);
        return new Uint8Array(0);
      },
    });
    await expect(readArchiveDirectory(source(21))).rejects.toThrow(
      new Error('Backup: archive is too large or incomplete'),
    );
    await expect(
      readArchiveDirectory(source(BACKUP_LIMITS.bytes + BACKUP_LIMITS.manifest + 1)),
    ).rejects.toThrow(new Error('Backup: archive is too large or incomplete'));
    expect(reads).toEqual([]);
  });

  const cases: [string, () => Promise<Uint8Array>, string][] = [
    ['a trailing byte', async () => new Uint8Array([...valid, 0]), 'missing ZIP directory'],
    ['a second disk', async () => patch(valid, valid.length - 18, [1, 0]), 'invalid ZIP directory'],
    ['counts that differ', async () => patch(valid, valid.length - 14, [1, 0]), 'invalid ZIP directory'],
    [
      'a directory past the end record',
      async () => patch(valid, valid.length - 6, [0xff, 0xff, 0, 0]),
      'invalid ZIP directory',
    ],
    [
      'a directory over 8 MiB',
      async () => patch(valid, valid.length - 10, [0, 0, 0x80, 0]),
      'invalid ZIP directory',
    ],
    ['a broken record signature', async () => patch(valid, directoryOffset(valid), [0]), 'invalid ZIP entry'],
    [
      'the encryption flag',
      async () => patch(valid, directoryOffset(valid) + 8, [0x09]),
      'unsupported or invalid ZIP entry',
    ],
    [
      'sizes that differ',
      async () => patch(valid, directoryOffset(valid) + 20, [0]),
      'unsupported or invalid ZIP entry',
    ],
    [
      'a DEFLATE entry',
      async () =>
        zipSync(
          { 'manifest.json': emptyManifest(), 'manifest.sha256': encoder.encode('0'.repeat(64)) },
          { level: 6 },
        ),
      'unsupported or invalid ZIP entry',
    ],
    [
      'another entry name',
      async () => buildArchive([...(await manifestEntries()), ['notes.txt', new Uint8Array(1)]]),
      'invalid archive entries',
    ],
    [
      'a repeated name',
      async () => buildArchive([...(await manifestEntries()), ['manifest.json', new Uint8Array(1)]]),
      'invalid archive entries',
    ],
    [
      'a digest entry of 63 bytes',
      async () =>
        buildArchive([
          ['manifest.json', emptyManifest()],
          ['manifest.sha256', new Uint8Array(63)],
        ]),
      'invalid archive entries',
    ],
    ['a local header with another method', async () => patch(valid, 8, [8]), 'invalid local file header'],
    ['a local name that differs', async () => patch(valid, 30, [0x4e]), 'invalid local file bounds'],
    [
      'data running into the directory',
      async () => {
        const archive = valid.slice();
        const view = new DataView(archive.buffer);
        const first = directoryOffset(archive);
        view.setUint32(first + 20, 5000, true);
        view.setUint32(first + 24, 5000, true);
        return archive;
      },
      'invalid local file bounds',
    ],
    ['no digest entry', async () => buildArchive([['manifest.json', emptyManifest()]]), 'incomplete archive'],
  ];
  it.each(cases)('refuses %s', async (_, make, reason) => {
    await expect(readBackupArchive(await make())).rejects.toThrow(new Error(`Backup: ${reason}`));
  });
});

describe('openBackupArchive', () => {
  async function archiveWithFile() {
    const engine = newEngine();
    const bytes = patternBytes(300, 7);
    await engine.ctx.db.items.put(makeItem('item-1'));
    await engine.ctx.db.attachments.put(await makeAttachment('att-a', bytes));
    return {
      bytes,
      archive: await exportBackupBytes(engine.ctx, memoryFileSource(new Map([['att-a', bytes]]))),
    };
  }

  it('opens what the writer wrote, with the manifest validated', async () => {
    const { archive } = await archiveWithFile();
    const opened = await openBackupArchive(new Blob([archive as BlobPart]));
    expect(opened.manifest.tables.attachments.map((row) => row.id)).toEqual(['att-a']);
    expect(opened.entries.size).toBe(3);
  });

  it.each<[string, (entries: [string, Uint8Array][], digest: string) => [string, Uint8Array][], string]>([
    [
      'an upper-case manifest digest',
      (entries) =>
        entries.map(([n, d]) => [
          n,
          n === 'manifest.sha256' ? encoder.encode(new TextDecoder().decode(d).toUpperCase()) : d,
        ]),
      'manifest checksum mismatch',
    ],
    [
      'a blob no file entry names',
      (entries) => [[`blobs/${'c'.repeat(64)}`, new Uint8Array(1)], ...entries],
      'unreferenced file',
    ],
    [
      'a blob of another length',
      (entries, digest) => entries.map(([n, d]) => [n, n === `blobs/${digest}` ? d.subarray(1) : d]),
      'file size mismatch',
    ],
    [
      'a blob with other bytes',
      (entries, digest) => entries.map(([n, d]) => [n, n === `blobs/${digest}` ? d.map((b) => b ^ 0xff) : d]),
      'file checksum mismatch',
    ],
  ])('refuses %s', async (_, change, reason) => {
    const { bytes, archive } = await archiveWithFile();
    const digest = await sha256HexAsync(bytes);
    const entries: [string, Uint8Array][] = [];
    for (const [name, entry] of await readBackupArchive(archive))
      entries.push([name, archive.slice(entry.offset, entry.offset + entry.length)]);
    await expect(openBackupArchive(buildArchive(change(entries, digest)))).rejects.toThrow(
      new Error(`Backup: ${reason}`),
    );
  });

  it('raises the parser error for a manifest that is not JSON', async () => {
    await expect(
      openArchiveSource(memoryByteSource(buildArchive(await manifestEntries(encoder.encode('{nope'))))),
    ).rejects.toThrow(SyntaxError);
  });
});

describe('previewBackup', () => {
  it('counts added, updated and kept rows, a deleted local row counting as stored', async () => {
    const source = newEngine();
    const db = source.ctx.db;
    const rows = Array.from({ length: 1203 }, (_, i) =>
      makeItem(`i${String(i).padStart(4, '0')}`, { updatedAt: '2025-01-05T00:00:00.000Z' }),
    );
    await db.items.bulkPut(rows);
    const archive = await exportBackupBytes(source.ctx, memoryFileSource(new Map()));

    const target = newEngine();
    await target.ctx.db.items.bulkPut([
      makeItem('i0000', { updatedAt: '2025-01-06T00:00:00.000Z' }),
      makeItem('i0600', { updatedAt: '2025-01-05T00:00:00.000Z', deletedAt: '2025-01-05T00:00:00.000Z' }),
      makeItem('i1202', { updatedAt: '2025-01-04T00:00:00.000Z' }),
      makeItem('i0700', { updatedAt: undefined }),
    ]);
    expect(await previewBackup(target.ctx, archive)).toEqual({
      exportedAt: source.clock.nowIso(),
      added: 1199,
      updated: 2,
      kept: 2,
      files: 0,
    });
    expect(await target.ctx.db.items.count()).toBe(4);
  });
});
