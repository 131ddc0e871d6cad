import { describe, expect, it } from 'vitest';
import type { DebugLogEntry } from '@sync';
import { debugLogFileName, REDACTED, redactedLogText, redactText, redactValue } from './redactedLog';

const at = Date.UTC(2026, 0, 2, 3, 4, 5);

describe('redactedLogText', () => {
  it('keeps the export form and hides every credential-named value', () => {
    const entries: DebugLogEntry[] = [
      { id: 1, ts: at, category: 'upload', level: 'warn', message: 'upload deferred a1' },
      {
        id: 2,
        ts: at + 120,
        category: 'sync',
        level: 'error',
        message: 'pull failed for https://h.example/sync?token=abc123&scope=w1',
        data: {
          status: 401,
          headers: { Authorization: 'Bearer s3cr3t', 'X-CSRF-Token': 'csrf-1', Cookie: 'sid=42' },
          apiKey: 'cvq_live',
          nested: [{ password: 'hunter2', note: 'secret=xyz' }],
        },
      },
    ];
    const text = redactedLogText(entries);
    const [first, second] = text.split('\n');
    expect(first).toBe('[2026-01-02T03:04:05.000Z] WARN upload: upload deferred a1');
    expect(second).toMatch(/^\[2026-01-02T03:04:05\.120Z\] ERROR sync: pull failed for /);
    for (const secret of ['abc123', 's3cr3t', 'csrf-1', 'sid=42', 'cvq_live', 'hunter2', 'xyz']) {
      expect(text).not.toContain(secret);
    }
    expect(second).toContain('scope=w1');
    expect(second).toContain('"status":401');
    expect(text.endsWith('\n')).toBe(false);
  });

  it.each([
    ['Authorization: Bearer abc.def', `Authorization: Bearer ${REDACTED}`],
    ['api_key=123 ok', `api_key=${REDACTED} ok`],
    ['"refreshToken":"r1"', `"refreshToken":"${REDACTED}"`],
    ['nothing to hide here', 'nothing to hide here'],
  ])('redacts %j as %j', (input, output) => {
    expect(redactText(input)).toBe(output);
  });

  it('leaves values under other keys alone', () => {
    expect(redactValue({ count: 3, list: ['a'], tokenCount: 2 })).toEqual({
      count: 3,
      list: ['a'],
      tokenCount: REDACTED,
    });
  });
});

it('names the file by the UTC time to the second', () => {
  expect(debugLogFileName(new Date(Date.UTC(2025, 2, 14, 9, 26, 53, 120)))).toBe(
    'corvane-debug-2025-03-14T09:26:53.txt',
  );
});
