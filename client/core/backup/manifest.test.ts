import { describe, expect, it } from 'vitest';
import {
  FIXTURE_TIME,
  makeArea,
  makeComment,
  makeHeading,
  makeItem,
  makeProject,
} from '../testing/fixtures/rows';
import { ARCHIVE_TABLES, checkHierarchy, validateBackupManifest, validateRichTextDoc } from './manifest';

const DIGEST = 'a'.repeat(64);

type Json = Record<string, unknown>;

function manifest(tables: Partial<Record<string, Json[]>> = {}, files: Json[] = [], extra: Json = {}): Json {
  const all: Record<string, Json[]> = {};
  for (const table of ARCHIVE_TABLES) all[table] = [];
  return {
    format: 'corvane-quoma-archive',
    version: 2,
    exportedAt: FIXTURE_TIME,
    tables: { ...all, ...tables },
    files,
    ...extra,
  };
}

const item = (id: string, extra: Json = {}): Json => ({ ...makeItem(id), ...extra });
const attachment = (extra: Json = {}): Json => ({
  id: 'att',
  itemId: 'i',
  commentId: null,
  filename: 'f.txt',
  mime: 'text/plain',
  size: 3,
  checksum: `sha256:${DIGEST}`,
  ...extra,
});
const fileEntry = (extra: Json = {}): Json => ({
  id: 'att',
  kind: 'attachments',
  path: `blobs/${DIGEST}`,
  checksum: DIGEST,
  size: 3,
  mime: 'text/plain',
  ...extra,
});
const withFile = (att: Json = {}, entry: Json = {}, tables: Partial<Record<string, Json[]>> = {}): Json =>
  manifest({ items: [item('i')], attachments: [attachment(att)], ...tables }, [fileEntry(entry)]);
const reminder = (extra: Json = {}): Json => ({
  id: 'r',
  itemId: 'i',
  scopeId: null,
  at: '2025-01-02T09:00:00.000Z',
  createdAt: FIXTURE_TIME,
  updatedAt: FIXTURE_TIME,
  ...extra,
});
const protoRow = JSON.parse('{"id":"x","__proto__":{"polluted":true}}') as Json;

describe('validateBackupManifest', () => {
  it('accepts a consistent manifest and fills in the tables an older archive lacks', () => {
    const older = manifest({ items: [item('i')] });
    const tables = older.tables as Json;
    delete tables.reminders;
    delete tables.revisions;
    delete tables.headings;
    const valid = validateBackupManifest(older);
    expect(valid.tables.reminders).toEqual([]);
    expect(valid.tables.headings).toEqual([]);
    expect(valid.tables.items).toHaveLength(1);
    expect(validateBackupManifest(withFile()).files).toHaveLength(1);
  });

  it.each<[string, unknown, string]>([
    ['a list', [], 'invalid manifest'],
    ['another format', manifest({}, [], { format: 'zip' }), 'unsupported archive'],
    ['version 1', manifest({}, [], { version: 1 }), 'unsupported archive'],
    ['no tables', { ...manifest(), tables: undefined }, 'unsupported archive'],
    ['files not a list', manifest({}, [], { files: {} }), 'unsupported archive'],
    ['an unreadable export date', manifest({}, [], { exportedAt: 'yesterday' }), 'invalid export date'],
    ['an extra table', manifest({ actions: [] }), 'invalid table set'],
    [
      'a missing table',
      (() => {
        const m = manifest();
        delete (m.tables as Json).items;
        return m;
      })(),
      'invalid table set',
    ],
    ['a table that is not a list', manifest({ items: {} as unknown as Json[] }), 'too many records'],
    ['a bad id', manifest({ items: [item('has space')] }), 'invalid or duplicate record in items'],
    ['a repeated id', manifest({ items: [item('i'), item('i')] }), 'invalid or duplicate record in items'],
    ['a null updatedAt', manifest({ items: [item('i', { updatedAt: null })] }), 'invalid record timestamp'],
    ['a member named __proto__', manifest({ workflows: [protoRow] }), 'unsafe record'],
    ['a member named constructor', manifest({ memories: [{ id: 'm', constructor: 1 }] }), 'unsafe record'],
    ['an unreadable due date', manifest({ items: [item('i', { dueAt: 'soon' })] }), 'invalid date'],
    ['an item without a title', manifest({ items: [item('i', { title: 4 })] }), 'invalid items.title'],
    [
      'a heading without a project',
      manifest({ headings: [{ ...makeHeading('h', 'p'), projectId: null }] }),
      'invalid headings.projectId',
    ],
    [
      'an unsafe body',
      manifest({ items: [item('i', { body: { type: 'doc', attrs: { onclick: 'x' } } })] }),
      'unsafe rich text attribute',
    ],
    ['tags that are not texts', manifest({ items: [item('i', { tags: ['a', 1] })] }), 'invalid tags'],
    [
      'an invalid reminder',
      manifest({ reminders: [reminder({ at: 'tomorrow' })] }),
      'invalid personal reminder',
    ],
    [
      'a deleted row',
      manifest({ items: [item('i', { deletedAt: FIXTURE_TIME })] }),
      'archive contains deleted records',
    ],
    ['a file entry of another kind', withFile({}, { kind: 'files' }), 'invalid file manifest'],
    [
      'an upper-case digest',
      withFile({}, { checksum: DIGEST.toUpperCase(), path: `blobs/${DIGEST.toUpperCase()}` }),
      'invalid file manifest',
    ],
    ['a path beside the digest', withFile({}, { path: `blobs/${'b'.repeat(64)}` }), 'invalid file manifest'],
    ['a fractional size', withFile({}, { size: 2.5 }), 'invalid file manifest'],
    ['a long mime', withFile({ mime: 'x'.repeat(256) }, { mime: 'x'.repeat(256) }), 'invalid file manifest'],
    ['a size beside the row', withFile({}, { size: 4 }), 'file metadata mismatch'],
    ['a mime beside the row', withFile({}, { mime: 'text/html' }), 'file metadata mismatch'],
    [
      'an attachment with no file entry',
      manifest({ items: [item('i')], attachments: [attachment()] }),
      'missing file for attachments',
    ],
    [
      'an attachment with two owners',
      withFile({ commentId: 'c' }, {}, { comments: [makeComment('c', 'i') as unknown as Json] }),
      'attachment owner missing',
    ],
    ['an attachment of no item', withFile({ itemId: 'nope' }), 'attachment owner missing'],
    [
      'an item under itself',
      manifest({ items: [item('i', { parentId: 'i' })] }),
      'hierarchy contains a cycle',
    ],
    [
      'an item whose parent is elsewhere',
      manifest({ items: [item('i', { parentId: 'x' })] }),
      'parent missing',
    ],
    ['a project of no area', manifest({ projects: [{ ...makeProject('p'), areaId: 'a' }] }), 'area missing'],
    ['an item of no project', manifest({ items: [item('i', { projectId: 'p' })] }), 'project missing'],
    [
      'a comment of no item',
      manifest({ comments: [makeComment('c', 'i') as unknown as Json] }),
      'comment owner missing',
    ],
    [
      'a heading of no project',
      manifest({ headings: [makeHeading('h', 'p') as unknown as Json] }),
      'heading project missing',
    ],
  ])('refuses %s', (_, value, reason) => {
    expect(() => validateBackupManifest(value)).toThrow(new Error(`Backup: ${reason}`));
  });

  it('counts rows over all tables against the record limit', () => {
    const limits = { bytes: 100, manifest: 100, files: 1, records: 2 };
    const value = manifest({ areas: [makeArea('a') as unknown as Json], items: [item('i'), item('j')] });
    expect(() => validateBackupManifest(value, limits)).toThrow('Backup: too many records');
    expect(() => validateBackupManifest(withFile({}, {}, {}), { ...limits, files: 0 })).toThrow(
      'Backup: too many files',
    );
  });
});

describe('validateRichTextDoc', () => {
  const nested = (depth: number): Json => {
    let node: Json = { type: 'text', text: 'x' };
    for (let i = 0; i < depth; i += 1) node = { type: 'paragraph', content: [node] };
    return node;
  };
  const link = (href: string): Json => ({
    type: 'doc',
    content: [{ type: 'text', text: 'x', marks: [{ type: 'link', attrs: { href } }] }],
  });

  it.each<[string, unknown, string | null]>([
    ['128 levels deep', nested(128), null],
    ['129 levels deep', nested(129), 'invalid rich text'],
    [
      '50,001 values',
      { type: 'doc', content: Array.from({ length: 50_000 }, () => ({ type: 'text', text: 'a' })) },
      'invalid rich text',
    ],
    ['a node that is a list', { type: 'doc', content: [[]] }, 'invalid rich text'],
    ['a node without a type', { content: [] }, 'invalid rich text node'],
    ['text that is a number', { type: 'text', text: 3 }, 'invalid rich text node'],
    ['content that is an object', { type: 'doc', content: {} }, 'invalid rich text content'],
    ['marks that are text', { type: 'text', text: 'a', marks: 'bold' }, 'invalid rich text marks'],
    ['a mark without a type', { type: 'text', text: 'a', marks: [{}] }, 'invalid rich text node'],
    ['attributes that are a list', { type: 'doc', attrs: [] }, 'invalid rich text attributes'],
    ['an onclick attribute', { type: 'doc', attrs: { OnClick: 'x' } }, 'unsafe rich text attribute'],
    ['a srcdoc attribute', { type: 'iframe', attrs: { srcdoc: '<b>' } }, 'unsafe rich text attribute'],
    ['a javascript link after white space', link('  JaVaScRiPt:alert(1)'), 'unsafe rich text URL'],
    ['a javascript link split by a line end', link('java\nscript:alert(1)'), 'unsafe rich text URL'],
    ['a file link', link('file:///etc/passwd'), 'unsafe rich text URL'],
    ['an HTML data URL', link('data:text/html,<script>'), 'unsafe embedded content'],
    ['an SVG image data URL', link('DATA:image/svg+xml;base64,AAAA'), 'unsafe embedded content'],
    ['a PNG data URL', link('data:image/png;base64,iVBORw0KGgo='), null],
    ['an ordinary link', link('https://example.com/a'), null],
    ['null attributes', { type: 'doc', attrs: null }, null],
  ])('%s', (_, doc, reason) => {
    if (reason === null) expect(() => validateRichTextDoc(doc)).not.toThrow();
    else expect(() => validateRichTextDoc(doc)).toThrow(new Error(`Backup: ${reason}`));
  });
});

describe('checkHierarchy', () => {
  it.each<[string, Json[], string | null]>([
    [
      'roots and chains',
      [
        { id: 'a', parentId: null },
        { id: 'b', parentId: 'a' },
        { id: 'c', parentId: 'b' },
      ],
      null,
    ],
    [
      'a two-row cycle',
      [
        { id: 'a', parentId: 'b' },
        { id: 'b', parentId: 'a' },
      ],
      'hierarchy contains a cycle',
    ],
    [
      'a cycle hanging below a chain',
      [
        { id: 'x', parentId: 'a' },
        { id: 'a', parentId: 'b' },
        { id: 'b', parentId: 'a' },
      ],
      'hierarchy contains a cycle',
    ],
    ['a parent that is not text', [{ id: 'a', parentId: 7 }], 'parent missing'],
  ])('%s', (_, rows, reason) => {
    if (reason === null) expect(() => checkHierarchy(rows)).not.toThrow();
    else expect(() => checkHierarchy(rows)).toThrow(new Error(`Backup: ${reason}`));
  });
});
