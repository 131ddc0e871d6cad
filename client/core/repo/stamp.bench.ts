import { bench, describe } from 'vitest';
import { richTextDoc } from '../testing/fixtures/rows';
import { sha256Hex } from '../util/crypto';
import { compactJson } from '../util/json';
import { mergeRows, stampRow } from './stamp';

const T0 = '2025-01-01T10:00:00.000Z';
const T1 = '2025-01-01T10:01:00.000Z';

function wideRow(title: string, updatedAt: string): Record<string, unknown> {
  const row: Record<string, unknown> = {
    id: 'row',
    title,
    updatedAt,
    body: richTextDoc('x'.repeat(100_000)),
  };
  for (let i = 0; i < 27; i++) row[`member${i}`] = i;
  return row;
}

const stored = stampRow(undefined, wideRow('before', T0));
const edited = wideRow('after', T1);
const remote = stampRow(undefined, wideRow('remote', T1));
const bodyText = compactJson(stored.body);

describe('rows with 30 members and a 100 KB body', () => {
  bench('stampRow', () => void stampRow(stored, edited));
  bench('mergeRows', () => void mergeRows(stored, remote));
  bench('SHA-256 of the body text', () => void sha256Hex(bodyText));
});
