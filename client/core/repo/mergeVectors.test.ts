import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { compactJson } from '../util/json';
import { mergeRows } from './stamp';

type Row = Record<string, unknown>;
interface MergeVector {
  name: string;
  local: Row;
  incoming: Row;
  expected: Row;
}

/** The merge cases the sync service checks too, so both sides merge alike. */
const vectors = (
  JSON.parse(readFileSync(new URL('../../../testdata/merge-vectors.json', import.meta.url), 'utf8')) as {
    cases: MergeVector[];
  }
).cases;

describe('shared merge vectors', () => {
  it.each(vectors.map((v) => [v.name, v] as const))('%s', (_name, vector) => {
    const merged = mergeRows(vector.local, vector.incoming);
    expect(Object.keys(merged).sort()).toEqual(Object.keys(vector.expected).sort());
    expect(merged._fieldTimes).toEqual(vector.expected._fieldTimes);
    for (const name of Object.keys(vector.expected)) {
      if (name !== '_fieldTimes')
        expect(compactJson(merged[name]), name).toBe(compactJson(vector.expected[name]));
    }
  });
});
