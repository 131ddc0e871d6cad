// The backup flow: a backup saved from the data page through the save dialog, read by an
// independent ZIP reader (python3's zipfile: every entry's CRC-32, the manifest's digest and each
// file's digest), the data deleted and restored from the file to the same rows; then archives the
// test damages itself are refused with the page's text and change nothing.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, type Flow } from './flowSteps';

const TABLES = ['areas', 'projects', 'items'] as const;
const FAILED = 'Could not process the backup. Check the file and available storage.';

/**
 * Reads the archive with python3's zipfile and answers what it found: the first entry whose
 * CRC-32 does not match (null when none), the entry names and methods in order, whether
 * manifest.sha256 holds the digest of manifest.json, whether every blob entry is named by the
 * digest of its bytes and named by the manifest, and the manifest's row ids by table.
 */
const ZIP_CHECK = `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    infos = archive.infolist()
    manifest = archive.read('manifest.json')
    manifest_ok = archive.read('manifest.sha256').decode('ascii') == hashlib.sha256(manifest).hexdigest()
    parsed = json.loads(manifest)
    blobs = [info.filename for info in infos if info.filename.startswith('blobs/')]
    named = {entry['path'] for entry in parsed['files']}
    blobs_ok = all(hashlib.sha256(archive.read(name)).hexdigest() == name[6:] for name in blobs) and set(blobs) == named
    json.dump({
        'bad': bad,
        'entries': [[info.filename, info.compress_type] for info in infos],
        'manifestOk': manifest_ok,
        'blobsOk': blobs_ok,
        'ids': {table: [row['id'] for row in rows] for table, rows in parsed['tables'].items()},
    }, sys.stdout)
`;

/**
 * Writes a damaged copy of an archive: cut short, a byte of the manifest flipped, another digest
 * in manifest.sha256, an entry added after the manifest, or an entry whose name climbs out of
 * the folder it is unpacked into.
 */
const DAMAGE = `
import sys, zipfile
source, target, kind = sys.argv[1:4]
data = bytearray(open(source, 'rb').read())
if kind == 'truncated':
    open(target, 'wb').write(data[: len(data) - 100])
    sys.exit(0)
with zipfile.ZipFile(source) as archive:
    infos = archive.infolist()
    manifest = next(info for info in infos if info.filename == 'manifest.json')
    start = manifest.header_offset + 30 + len(manifest.filename)
    if kind == 'flipped':
        data[start + 5] ^= 0x01
        open(target, 'wb').write(data)
        sys.exit(0)
    with zipfile.ZipFile(target, 'w', zipfile.ZIP_STORED) as out:
        for info in infos:
            body = archive.read(info.filename)
            if kind == 'hash' and info.filename == 'manifest.sha256':
                body = b'0' * 64
            out.writestr(info.filename, body)
        if kind == 'after-manifest':
            out.writestr('notes.txt', b'added later')
        if kind == 'zip-slip':
            out.writestr('blobs/../../escaped', b'outside')
`;

const DAMAGES = ['truncated', 'flipped', 'hash', 'after-manifest', 'zip-slip'] as const;

function python(script: string, ...args: string[]): string {
  const done = spawnSync('python3', ['-c', script, ...args], {
    encoding: 'utf8',
    timeout: 60_000,
  });
  if (done.status !== 0) throw new Error(`python3 failed: ${done.stderr}`);
  return done.stdout;
}

const buttonWithText = `const [text] = args; return [...document.querySelectorAll('main button')].find((button) => button.textContent.includes(text) && !button.disabled) ?? null;`;
const dialogButton = `const [text] = args; return [...document.querySelectorAll('[role="alertdialog"] button')].find((button) => button.textContent.trim() === text) ?? null;`;
const backupInput = `return document.querySelector('input[data-backup-file]');`;
const pageShows = (driver: FlowDriver, text: string) =>
  driver.run<boolean>(`const [text] = args; return document.body.textContent.includes(text);`, text);
const dialogText = (driver: FlowDriver) =>
  driver.run<string | null>(`return document.querySelector('[role="alertdialog"]')?.textContent ?? null;`);

type Row = Record<string, unknown> & { id: string };

/** The live rows of the tables as a person's data: without the times a restore stamps anew. */
async function storedData(driver: FlowDriver): Promise<Record<string, Row[]>> {
  return driver.run<Record<string, Row[]>>(
    `const [tables] = args;
    const data = {};
    for (const table of tables) {
      data[table] = (await storedRows(table)).filter((row) => !row.deletedAt)
        .map(({ updatedAt, _fieldTimes, ...row }) => row)
        .sort((a, b) => (a.id < b.id ? -1 : 1));
    }
    return data;`,
    TABLES,
  );
}

/** Deletes every row of the tables and their outbox tickets, as a lost or wiped device has none. */
async function deleteData(driver: FlowDriver): Promise<void> {
  await driver.run(
    `const [tables] = args;
    for (const name of (await indexedDB.databases()).map((d) => d.name)) {
      if (!name || !name.startsWith('corvane') || name.startsWith('corvane-blobs')) continue;
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      const present = [...tables, 'syncOutbox'].filter((table) => db.objectStoreNames.contains(table));
      if (present.length > 0) {
        await new Promise((resolve, reject) => {
          const tx = db.transaction(present, 'readwrite');
          for (const table of present) tx.objectStore(table).clear();
          tx.oncomplete = resolve;
          tx.onerror = () => reject(tx.error);
        });
      }
      db.close();
    }
    return null;`,
    TABLES,
  );
}

async function seedData(driver: FlowDriver): Promise<void> {
  await driver.run(`
    const iso = new Date().toISOString();
    const stamp = { createdAt: iso, updatedAt: iso };
    const task = { type: 'task', state: 'todo', parentId: null, source: 'manual', createdBy: 'user', tags: [], ...stamp };
    await window.__cvnTest.seed({
      areas: [{ id: 'bk-area', name: 'Home', color: 'blue', icon: 'folder', parentId: null, order: 'V1', ...stamp }],
      projects: [{ id: 'bk-project', name: 'Move flat', areaId: 'bk-area', parentId: null, workflowId: 'simple', order: 'V1', ...stamp }],
      items: [
        { ...task, id: 'bk-1', title: 'Pack the books', order: 'V1', projectId: 'bk-project', areaId: null, tags: ['boxes'],
          body: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Heavy ones at the bottom' }] }] } },
        { ...task, id: 'bk-2', title: 'Label the boxes', order: 'V2', projectId: 'bk-project', areaId: null, parentId: 'bk-1' },
        { ...task, id: 'bk-3', title: 'Call the movers', order: 'V3', projectId: null, areaId: null },
      ],
    });
    return null;`);
}

async function openDataPage(driver: FlowDriver): Promise<void> {
  await driver.open('/settings/data');
  await waitFor('the data page', () =>
    driver.run<boolean>(
      `const [text] = args; return [...document.querySelectorAll('main button')].some((b) => b.textContent.includes(text));`,
      'Save backup',
    ),
  );
}

export const BACKUP_FLOWS: Flow[] = [
  {
    name: 'backup: saved through the save dialog and read by zipfile, the data deleted and restored whole; damaged archives refused with nothing changed',
    async run(driver) {
      await driver.open('/inbox');
      await seedData(driver);
      const seeded = await storedData(driver);
      expectEqual(
        TABLES.map((table) => seeded[table]!.map((row) => row.id)),
        [['bk-area'], ['bk-project'], ['bk-1', 'bk-2', 'bk-3']],
        'the seeded rows',
      );
      await openDataPage(driver);

      const folder = mkdtempSync(join(tmpdir(), 'quoma-backup-'));
      const saved = join(folder, 'flow.quomabackup');
      await driver.saveFile(saved, () => driver.click(buttonWithText, 'Save backup'));
      await waitFor('the last backup line', () => pageShows(driver, 'Last backup:'), 60_000);
      await waitFor('the saved file', async () => existsSync(saved));
      expectEqual(readdirSync(folder), ['flow.quomabackup'], 'the folder after the save: no partial file');
      await driver.screenshot('backup-saved');

      const check = JSON.parse(python(ZIP_CHECK, saved)) as {
        bad: string | null;
        entries: [string, number][];
        manifestOk: boolean;
        blobsOk: boolean;
        ids: Record<string, string[]>;
      };
      expectEqual(check.bad, null, 'the first entry with a wrong CRC-32');
      expectEqual(
        check.entries.slice(-2),
        [
          ['manifest.json', 0],
          ['manifest.sha256', 0],
        ],
        'the last entries, stored',
      );
      expectEqual(
        [check.manifestOk, check.blobsOk],
        [true, true],
        'the manifest digest and the file digests',
      );
      expectEqual(
        TABLES.map((table) => check.ids[table]),
        TABLES.map((table) => seeded[table]!.map((row) => row.id)),
        'the rows in the manifest',
      );

      await deleteData(driver);
      await driver.restart();
      await openDataPage(driver);
      expectEqual((await storedData(driver)).items, [], 'the items after deleting the data');

      await driver.chooseFiles([saved], backupInput);
      const summary = await waitFor('the restore preview', () => dialogText(driver));
      const added = Number(
        /Add: (\d+)\. Update: 0\. Keep unchanged: 0\. Files: 0\./.exec(summary)?.[1] ?? NaN,
      );
      expectEqual(added >= 5, true, `the preview adds every deleted row (${summary})`);
      await driver.screenshot('backup-preview');
      await driver.click(dialogButton, 'Restore backup');
      await waitFor('the restore result', () => pageShows(driver, `Records imported: ${added}`), 60_000);
      const restored = await storedData(driver);
      expectEqual(restored, seeded, 'the restored rows');

      for (const damage of DAMAGES) {
        // The intact file's preview, closed with Escape, clears the last refusal's text.
        await driver.chooseFiles([saved], backupInput);
        await waitFor('the preview of the intact file', () => dialogText(driver));
        await driver.press('Escape');
        await waitFor(
          'the preview closed',
          async () => (await dialogText(driver)) === null && !(await pageShows(driver, FAILED)),
        );

        const damaged = join(folder, `${damage}.quomabackup`);
        python(DAMAGE, saved, damaged, damage);
        await driver.chooseFiles([damaged], backupInput);
        await waitFor(`the refusal of the ${damage} archive`, () => pageShows(driver, FAILED), 30_000);
        expectEqual(await dialogText(driver), null, `a preview of the ${damage} archive`);
        expectEqual(await storedData(driver), restored, `the rows after the ${damage} archive`);
      }
      await driver.screenshot('backup-refused');
    },
  },
];
