import type { SyncChange } from '@core';
import { bench, describe } from 'vitest';
import { HttpSyncTransport } from './httpSyncTransport';

const changes: SyncChange[] = Array.from({ length: 500 }, (_, n) => ({
  table: 'items',
  id: `item-${n}`,
  data: { id: `item-${n}`, title: 'x'.repeat(900), updatedAt: '2026-01-01T00:00:00.000Z' },
  updatedAt: '2026-01-01T00:00:00.000Z',
}));
const page = JSON.stringify({ changes, cursor: 500, hasMore: false });
const pushAnswer = JSON.stringify({ applied: 500, cursor: 500, conflicts: [] });

// A local fake fetch: the transport's own work is all that is measured.
const transport = new HttpSyncTransport({
  baseUrl: 'https://api.example.test',
  clientBuild: '2026.10.01-b2d4577',
  fetch: async (input) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    return new Response(url.includes('/pull') ? page : pushAnswer, { status: 200 });
  },
});

describe('HttpSyncTransport over a local fake fetch (goal: under 20 ms each)', () => {
  bench('post a 500-change batch', async () => {
    await transport.push({ changes });
  });
  bench('parse a 500-change page', async () => {
    await transport.pull(0, 0);
  });
});
