import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { describe, expect, it } from 'vitest';

import { mergeRows } from './stamp';

// The same vectors run against the local service's merge, so both sides merge rows alike.
interface MergeVector {
  name: string;
  local: Record<string, unknown>;
  incoming: Record<string, unknown>;
  expected: Record<string, unknown>;
}

const vectorFile = fileURLToPath(new URL('../../../testdata/merge-vectors.json', import.meta.url));
const vectors = (JSON.parse(readFileSync(vectorFile, 'utf8')) as { cases: MergeVector[] }).cases;

describe('mergeRows against the shared merge vectors', () => {
  it('has vectors to run', () => {
    expect(vectors.length).toBeGreaterThan(0);
  });

  it.each(vectors.map((vector) => [vector.name, vector] as const))('%s', (_name, vector) => {
    expect(mergeRows(vector.local, vector.incoming)).toEqual(vector.expected);
  });
});
