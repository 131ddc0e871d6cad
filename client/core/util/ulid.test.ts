import { describe, expect, it } from 'vitest';
import { createFakeClock } from '../testing/fakeClock';
import { UlidSource } from './ulid';

const CROCKFORD_ULID = /^[0-9A-HJKMNP-TV-Z]{26}$/;

describe('UlidSource', () => {
  it('gives 1,000 strictly increasing ids within one millisecond', () => {
    const source = new UlidSource(createFakeClock('2025-01-01T10:00:00.000Z'));
    const ids = Array.from({ length: 1000 }, () => source.next());
    ids.forEach((id) => expect(id).toMatch(CROCKFORD_ULID));
    for (let i = 1; i < ids.length; i++) expect(ids[i]! > ids[i - 1]!).toBe(true);
    expect(new Set(ids.map((id) => id.slice(0, 10))).size).toBe(1);
  });

  it('keeps generation order when the clock steps back', () => {
    const clock = createFakeClock('2025-01-01T10:00:00.000Z');
    const source = new UlidSource(clock);
    const first = source.next();
    clock.advance(-5_000);
    expect(source.next() > first).toBe(true);
  });
});
