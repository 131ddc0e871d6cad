import { describe, expect, it } from 'vitest';
import { captureToItemInput, parseCaptureText } from '../capture/captureParse';
import {
  applyPick,
  clearedPick,
  freshPick,
  insertTag,
  isWhenActive,
  pickWhen,
  whenChip,
  type ChipLabels,
} from './handPick';

// Wednesday 16 December 2026, 10:00 in Berlin.
const NOW = new Date(2026, 11, 16, 10, 0);
const labels: ChipLabels = {
  someday: 'Someday',
  evening: 'Evening',
  scheduleLabel: (value) => `day:${value}`,
  momentLabel: (value) => `at:${value}`,
};

function inputFor(text: string, pick = freshPick(), context = {}) {
  const parse = parseCaptureText(text, NOW, { schedule: !pick.touched });
  return applyPick(captureToItemInput(parse, context, text, NOW), pick);
}

describe('the hand pick over the text', () => {
  it('keeps a day word of the text once Today is picked by hand', () => {
    const input = inputFor('Call Anna tomorrow', pickWhen(freshPick(), 'today', NOW));
    expect(input.title).toBe('Call Anna tomorrow');
    expect(input.scheduledFor).toBe('2026-12-16');
  });

  it('gives no date for Clear date in a Today context', () => {
    const input = inputFor('Water the plants', clearedPick(freshPick()), { today: true });
    expect(input.scheduledFor).toBeUndefined();
    expect(input.evening).toBeUndefined();
    expect(inputFor('Water the plants', freshPick(), { today: true }).scheduledFor).toBe('2026-12-16');
  });

  it('keeps a hand priority through a later when pick, over the context’s', () => {
    const pick = pickWhen({ ...freshPick(), priority: 'high' }, 'someday', NOW);
    const input = inputFor('Plan the trip', pick, { priority: 'low', inbox: true });
    expect(input).toMatchObject({ priority: 'high', someday: true });
    expect('inbox' in input).toBe(false);
  });

  it.each([
    ['Saturday', new Date(2026, 11, 19, 10), '2026-12-19'],
    ['Sunday', new Date(2026, 11, 20, 10), '2026-12-26'],
  ])('on a %s the weekend choice is %s and shows active', (_, now, day) => {
    const pick = pickWhen(freshPick(), 'weekend', now);
    expect(pick.day).toBe(day);
    expect(isWhenActive(pick, 'weekend', now)).toBe(true);
    expect(isWhenActive(pick, 'today', now)).toBe(day === '2026-12-19');
  });
});

describe('the when chip', () => {
  it.each<[string, string, ReturnType<typeof freshPick> | null, unknown]>([
    ['a typed day', 'Pay rent tomorrow', null, { kind: 'when', icon: 'calendar', label: 'day:2026-12-17' }],
    [
      'a typed time',
      'Call Anna tomorrow at 9',
      null,
      { kind: 'when', icon: 'calendar', label: `at:${new Date(2026, 11, 17, 9).toISOString()}` },
    ],
    [
      'a typed repeat',
      'Stand-up every day',
      null,
      expect.objectContaining({ kind: 'when', label: expect.stringMatching(/ ↻$/) }),
    ],
    [
      'a typed someday',
      'Learn the cello someday',
      null,
      { kind: 'someday', icon: 'someday', label: 'Someday' },
    ],
    ['no date at all', 'Water the plants', null, null],
    [
      'a picked evening',
      'Read',
      pickWhen(freshPick(), 'evening', NOW),
      { kind: 'when', icon: 'moon', label: 'Evening' },
    ],
    ['a cleared pick', 'Read tomorrow', clearedPick(freshPick()), null],
  ])('for %s', (_, text, pick, chip) => {
    const used = pick ?? freshPick();
    const parse = parseCaptureText(text, NOW, { schedule: !used.touched });
    expect(whenChip(used, parse, labels)).toEqual(chip);
  });

  it('shows no chip for a date that comes only from the context', () => {
    const parse = parseCaptureText('Water the plants', NOW);
    expect(inputFor('Water the plants', freshPick(), { today: true }).scheduledFor).toBe('2026-12-16');
    expect(whenChip(freshPick(), parse, labels)).toBeNull();
  });
});

describe('insertTag', () => {
  it.each([
    ['', 0, 0, '#', 1],
    ['Buy milk', 8, 8, 'Buy milk #', 10],
    ['Buy milk ', 9, 9, 'Buy milk #', 10],
    ['Buy milk now', 4, 8, 'Buy # now', 5],
    ['Buy milk', 0, 0, '#Buy milk', 1],
  ])('in %j at %i–%i gives %j with the caret at %i', (text, start, end, result, caret) => {
    expect(insertTag(text, start, end)).toEqual({ text: result, caret });
  });
});
