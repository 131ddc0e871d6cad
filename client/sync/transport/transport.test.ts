import type { SyncChange } from '@core';
import { describe, expect, it, vi } from 'vitest';
import { createFakeFetch, json } from '../testing/fakeFetch';
import { HttpAssetTransport, HttpAttachmentTransport } from './fileUrlTransports';
import { HttpSyncTransport, INVALID_PULL_ANSWER } from './httpSyncTransport';
import { splitSyncBatches } from './splitSyncBatches';
import { SyncHttpError } from './syncHttpError';

const BASE = 'https://api.example.test';
const BUILD = '2026.10.01-b2d4577';

function change(table: string, id: string, extra: Record<string, unknown> = {}): SyncChange {
  return {
    table,
    id,
    data: { id, updatedAt: '2026-01-01T00:00:00.000Z', ...extra },
    updatedAt: '2026-01-01T00:00:00.000Z',
  };
}

/** A change whose wire size (UTF-8 JSON text plus 1) is exactly `size`. */
function changeOfSize(id: string, size: number): SyncChange {
  const bare = JSON.stringify({ table: 'items', id, data: { id, pad: '' } }).length + 1;
  return { table: 'items', id, data: { id, pad: 'x'.repeat(size - bare) } };
}

const ids = (batch: SyncChange[] | undefined) => (batch ?? []).map((entry) => entry.id);

describe('splitSyncBatches', () => {
  it('sends one empty batch for no changes', () => {
    expect(splitSyncBatches([])).toEqual([[]]);
  });

  it.each([
    ['501 small changes', Array.from({ length: 501 }, (_, n) => change('items', `i${n}`)), [500, 1]],
    ['two changes of 1,750,000 bytes', [changeOfSize('a', 1_750_000), changeOfSize('b', 1_750_000)], [1, 1]],
    ['exactly 3,500,000 bytes', [changeOfSize('a', 3_500_000), change('items', 'b')], [1, 1]],
    ['two changes that fit together', [changeOfSize('a', 1_749_990), changeOfSize('b', 1_749_990)], [2]],
  ])('cuts %s into batches of %j', (_case, changes, sizes) => {
    expect(splitSyncBatches(changes).map((batch) => batch.length)).toEqual(sizes);
  });

  it('counts sizes on the UTF-8 text of non-ASCII titles', () => {
    const title = 'Задача'.repeat(100_000); // 12 bytes per repeat in UTF-8, 6 code units
    const changes = [
      change('items', 'a', { title }),
      change('items', 'b', { title }),
      change('items', 'c', { title }),
    ];
    expect(splitSyncBatches(changes).map((batch) => batch.length)).toEqual([2, 1]);
  });

  it('fails a change one byte over the limit with 413', () => {
    expect(() => splitSyncBatches([changeOfSize('a', 3_500_001)])).toThrow(
      expect.objectContaining({
        name: 'SyncHttpError',
        status: 413,
        message: 'One record exceeds the sync size limit',
      }),
    );
  });

  it('fails a change of another table with 400', () => {
    expect(() => splitSyncBatches([change('items', 'a'), change('actions', 'b')])).toThrow(
      expect.objectContaining({ status: 400, message: 'Unsupported sync table' }),
    );
  });

  it('orders tables parents first and a chain listed backwards parent first', () => {
    const batch = splitSyncBatches([
      change('items', 'third', { parentId: 'second' }),
      change('reminders', 'r'),
      change('items', 'second', { parentId: 'first' }),
      change('items', 'first', { parentId: 'elsewhere' }),
      change('projects', 'p'),
      change('workflows', 'w'),
    ])[0];
    expect(ids(batch)).toEqual(['w', 'p', 'first', 'second', 'third', 'r']);
  });

  it('orders level by level: children after each parent in input order', () => {
    const batch = splitSyncBatches([
      change('items', 'b1', { parentId: 'b' }),
      change('items', 'a1', { parentId: 'a' }),
      change('items', 'a'),
      change('items', 'b'),
      change('items', 'a2', { parentId: 'a' }),
    ])[0];
    expect(ids(batch)).toEqual(['a', 'b', 'a1', 'a2', 'b1']);
  });

  it('sends a parent cycle after the ordered changes, in input order, and reports it', () => {
    const onCycle = vi.fn();
    const batch = splitSyncBatches(
      [
        change('items', 'x', { parentId: 'y' }),
        change('items', 'plain'),
        change('items', 'y', { parentId: 'x' }),
        change('items', 'self', { parentId: 'self' }),
        change('comments', 'c'),
      ],
      { onCycle },
    )[0];
    expect(ids(batch)).toEqual(['plain', 'c', 'x', 'y', 'self']);
    expect(ids(onCycle.mock.calls[0]?.[0])).toEqual(['x', 'y', 'self']);
  });
});

describe('HttpSyncTransport', () => {
  function transport(
    options: { baseUrl?: string; scopeId?: string | null; token?: () => string | null } = {},
  ) {
    const wire = createFakeFetch(() => json({ applied: 1, cursor: 5, conflicts: [] }));
    const client = new HttpSyncTransport({
      baseUrl: options.baseUrl ?? BASE,
      fetch: wire.fetch,
      clientBuild: BUILD,
      scopeId: options.scopeId ?? null,
      getCsrfToken: options.token,
    });
    return { client, wire };
  }

  it('posts the batches with the version query and combines the answers', async () => {
    const { client, wire } = transport({ baseUrl: BASE + '//', scopeId: 'w1', token: () => 'c1' });
    wire.answer(
      json({ applied: 500, cursor: 9, conflicts: [change('items', 'k1')] }),
      json({ applied: 1, cursor: 7, conflicts: [change('items', 'k2')] }),
    );
    const result = await client.push({
      changes: Array.from({ length: 501 }, (_, n) => change('items', `i${n}`)),
    });
    expect(result).toMatchObject({ applied: 501, cursor: 9 });
    expect(ids(result.conflicts)).toEqual(['k1', 'k2']);
    const [first] = wire.requests;
    expect(first?.url).toBe(`${BASE}/v1/sync/push?protocol=2&build=${BUILD}`);
    expect(first?.method).toBe('POST');
    expect(first?.init?.credentials).toBe('include');
    expect(first?.headers.get('content-type')).toBe('application/json');
    expect(first?.headers.get('x-scope')).toBe('w1');
    expect(first?.headers.get('x-csrf-token')).toBe('c1');
    expect(JSON.parse(String(first?.body)).changes).toHaveLength(500);
  });

  it('sends {"changes":[]} for an empty push', async () => {
    const { client, wire } = transport();
    await client.push({ changes: [] });
    expect(wire.requests.map((request) => request.body)).toEqual(['{"changes":[]}']);
  });

  it.each([null, ''])('sends no x-scope for the scope %j', async (scopeId) => {
    const { client, wire } = transport({ scopeId });
    await client.push({ changes: [] });
    expect(wire.requests[0]?.headers.has('x-scope')).toBe(false);
  });

  it('reads the CSRF token for every request', async () => {
    const tokens = ['first', 'second'];
    const { client, wire } = transport({ token: () => tokens.shift() ?? null });
    await client.push({ changes: Array.from({ length: 501 }, (_, n) => change('items', `i${n}`)) });
    await client.push({ changes: [] });
    expect(wire.requests.map((request) => request.headers.get('x-csrf-token'))).toEqual([
      'first',
      'second',
      null,
    ]);
  });

  it('raises a failing middle batch and sends nothing after it', async () => {
    const { client, wire } = transport();
    wire.answer(json({ applied: 500, cursor: 1, conflicts: [] }), new Response('no', { status: 503 }));
    const push = client.push({ changes: Array.from({ length: 1_200 }, (_, n) => change('items', `i${n}`)) });
    await expect(push).rejects.toEqual(new SyncHttpError(503, 'sync push failed: 503'));
    expect(wire.requests).toHaveLength(2);
  });

  it('sends nothing when the push cannot be cut', async () => {
    const { client, wire } = transport();
    await expect(client.push({ changes: [change('actions', 'a')] })).rejects.toThrow(
      'Unsupported sync table',
    );
    expect(wire.requests).toHaveLength(0);
  });

  it.each([
    [0, 0, `since=0&epoch=0&protocol=2&build=${BUILD}`],
    [42, 'e 1&x=2', `since=42&epoch=e+1%26x%3D2&protocol=2&build=${BUILD}`],
    [7, undefined, `since=7&protocol=2&build=${BUILD}`],
  ])('pulls since %j with epoch %j as ?%s', async (since, epoch, query) => {
    const { client, wire } = transport({ scopeId: 'w2' });
    wire.answer(json({ changes: [], cursor: 3, hasMore: false, epoch: 4 }));
    await expect(client.pull(since, epoch)).resolves.toEqual({
      changes: [],
      cursor: 3,
      hasMore: false,
      epoch: 4,
    });
    expect(wire.requests[0]?.url).toBe(`${BASE}/v1/sync/pull?${query}`);
    expect(wire.requests[0]?.headers.get('x-scope')).toBe('w2');
  });

  it.each([
    ['a text cursor', { changes: [], cursor: '10', hasMore: false }],
    ['a negative cursor', { changes: [], cursor: -1, hasMore: false }],
    ['a fractional cursor', { changes: [], cursor: 1.5, hasMore: false }],
    ['an unsafe cursor', { changes: [], cursor: 2 ** 53, hasMore: false }],
    ['no hasMore', { changes: [], cursor: 1 }],
    ['changes that are not a list', { changes: {}, cursor: 1, hasMore: false }],
    ['a list answer', []],
    ['null', null],
  ])('refuses a pull answer with %s', async (_case, body) => {
    const { client, wire } = transport();
    wire.answer(json(body));
    await expect(client.pull(0, 0)).rejects.toThrow(INVALID_PULL_ANSWER);
  });

  it('refuses an unreadable pull body and reports a failing status', async () => {
    const { client, wire } = transport();
    wire.answer(new Response('<html>', { status: 200 }), new Response('', { status: 426 }));
    await expect(client.pull(0, 0)).rejects.toThrow(INVALID_PULL_ANSWER);
    await expect(client.pull(0, 0)).rejects.toEqual(new SyncHttpError(426, 'sync pull failed: 426'));
  });

  it('gives every request a time-out signal', async () => {
    const { client, wire } = transport();
    await client.push({ changes: [] });
    expect(wire.requests[0]?.init?.signal).toBeInstanceOf(AbortSignal);
  });

  it('ends a request that never answers as a network failure', async () => {
    const wire = createFakeFetch(
      (request) =>
        new Promise<Response>((_, reject) =>
          request.init?.signal?.addEventListener('abort', () => reject(request.init?.signal?.reason)),
        ),
    );
    const client = new HttpSyncTransport({ baseUrl: BASE, fetch: wire.fetch, timeoutMs: 5 });
    await expect(client.pull(0, 0)).rejects.toMatchObject({ name: 'TimeoutError' });
  });
});

describe('file URL clients', () => {
  it('asks for attachment URLs with the scope, CSRF and encoded ids', async () => {
    const wire = createFakeFetch(() => json({ url: 'https://objects.test/a?sig=1', key: 'k' }));
    const client = new HttpAttachmentTransport({
      baseUrl: BASE + '/',
      fetch: wire.fetch,
      scopeId: 'w1',
      getCsrfToken: () => 'c1',
    });
    await expect(client.uploadUrl('a/1', { size: 12 })).resolves.toEqual({
      url: 'https://objects.test/a?sig=1',
      key: 'k',
    });
    await client.downloadUrl('a/1', { variant: 'thumb' });
    const [upload, download] = wire.requests;
    expect(upload?.url).toBe(`${BASE}/v1/attachments/a%2F1/upload-url`);
    expect(JSON.parse(String(upload?.body))).toEqual({ variant: 'full', size: 12 });
    expect(upload?.headers.get('x-csrf-token')).toBe('c1');
    expect(download?.url).toBe(`${BASE}/v1/attachments/a%2F1/download-url?variant=thumb`);
    expect(download?.headers.get('x-scope')).toBe('w1');
    expect(download?.headers.has('x-csrf-token')).toBe(false);
  });

  it.each([
    [
      'a 409 with the deletion text',
      409,
      'attachment is deleted',
      'attachment upload-url failed: 409: attachment is deleted',
    ],
    ['a long text cut at 200', 400, 'y'.repeat(300), `attachment upload-url failed: 400: ${'y'.repeat(200)}`],
    ['an empty text', 404, '', 'attachment upload-url failed: 404'],
  ])('reports %s', async (_case, status, text, message) => {
    const wire = createFakeFetch(() => new Response(text, { status }));
    const client = new HttpAttachmentTransport({ baseUrl: BASE, fetch: wire.fetch });
    await expect(client.uploadUrl('a1', { size: 1 })).rejects.toEqual(new SyncHttpError(status, message));
  });

  it('reports download and asset failures with their own texts', async () => {
    const wire = createFakeFetch(() => new Response('detail', { status: 403 }));
    const attachments = new HttpAttachmentTransport({ baseUrl: BASE, fetch: wire.fetch });
    const assets = new HttpAssetTransport({ baseUrl: BASE, fetch: wire.fetch });
    await expect(attachments.downloadUrl('a1')).rejects.toThrow(/^attachment download-url failed: 403$/);
    await expect(assets.downloadUrl('i1')).rejects.toThrow(/^asset download-url failed: 403$/);
    await expect(assets.uploadUrl('i1', { size: 3 })).rejects.toThrow(
      /^asset upload-url failed: 403: detail$/,
    );
    expect(wire.requests.map((request) => request.url)).toEqual([
      `${BASE}/v1/attachments/a1/download-url?variant=full`,
      `${BASE}/v1/assets/i1/download-url`,
      `${BASE}/v1/assets/i1/upload-url`,
    ]);
  });
});
