import { describe, expect, it } from 'vitest';
import { isPastDay } from './pastDay';

/** Wednesday, 11 March 2026, 14:30 local time (the suite runs in Europe/Berlin). */
const NOW = new Date(2026, 2, 11, 14, 30);

describe('isPastDay', () => {
  it.each<[string, string | null | undefined, boolean]>([
    ['yesterday', '2026-03-10', true],
    ['last year', '2025-12-31', true],
    ['today', '2026-03-11', false],
    ['tomorrow', '2026-03-12', false],
    ['late yesterday evening, local time', new Date(2026, 2, 10, 23, 59).toISOString(), true],
    ['an instant late in the local day', new Date(2026, 2, 11, 23, 50).toISOString(), false],
    ['just after local midnight, still yesterday in UTC', '2026-03-10T23:30:00.000Z', false],
    ['an unreadable text', 'yesterday', false],
    ['an empty text', '', false],
    ['nothing', null, false],
  ])('%s: %j is %s', (_name, value, expected) => {
    expect(isPastDay(value, NOW)).toBe(expected);
  });
});
