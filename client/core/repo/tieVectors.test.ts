import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { canonicalJson, tieBreakValue } from './stamp';

interface TextVector {
  name: string;
  value: unknown;
  text: string;
}
interface TieVector {
  name: string;
  local?: unknown;
  incoming?: unknown;
  winner: 'local' | 'incoming';
}

/** The tie cases the sync service checks too, so both sides keep the same winner. */
const vectors = JSON.parse(
  readFileSync(new URL('../../../testdata/tie-vectors.json', import.meta.url), 'utf8'),
) as { texts: TextVector[]; ties: TieVector[] };

describe('shared tie vectors', () => {
  it.each(vectors.texts.map((v) => [v.name, v] as const))('writes %s', (_name, vector) => {
    expect(canonicalJson(vector.value)).toBe(vector.text);
  });

  it.each(vectors.ties.map((v) => [v.name, v] as const))('breaks the tie: %s', (_name, vector) => {
    const winner = vector.winner === 'local' ? vector.local : vector.incoming;
    expect(tieBreakValue(vector.local, vector.incoming)).toBe(winner);
  });
});
