import type { SyncChange } from '@core';
import { bench, describe } from 'vitest';
import { splitSyncBatches } from './splitSyncBatches';

// 10,000 changes of about 1 KB; every fifth names an earlier-listed change as its parent.
const changes: SyncChange[] = Array.from({ length: 10_000 }, (_, n) => ({
  table: n % 2 === 0 ? 'items' : 'projects',
  id: `row-${n}`,
  data: {
    id: `row-${n}`,
    title: `Строка ${n} `.repeat(60).slice(0, 900),
    parentId: n % 5 === 0 && n >= 10 ? `row-${n - 10}` : null,
    updatedAt: '2026-01-01T00:00:00.000Z',
  },
  updatedAt: '2026-01-01T00:00:00.000Z',
}));

describe('splitSyncBatches', () => {
  bench('10,000 changes of about 1 KB with 2,000 parent links (goal: under 50 ms)', () => {
    splitSyncBatches(changes);
  });
});
