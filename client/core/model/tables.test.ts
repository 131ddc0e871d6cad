import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { SYNCED_TABLES } from './tables';

const shared = JSON.parse(
  readFileSync(new URL('../../../testdata/synced-tables.json', import.meta.url), 'utf8'),
) as { tables: string[] };

describe('SYNCED_TABLES', () => {
  it('lists the tables of the shared list, in its order', () => {
    expect([...SYNCED_TABLES]).toEqual(shared.tables);
  });
});
