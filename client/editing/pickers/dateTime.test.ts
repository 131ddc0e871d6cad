import { afterEach, describe, expect, it } from 'vitest';
import { chosenInstant, defaultStartInstant, startingChoice } from './dateTime';

const zoneBefore = process.env.TZ;
afterEach(() => {
  process.env.TZ = zoneBefore;
});

const local = (y: number, m: number, d: number, h = 0, min = 0, s = 0, ms = 0) =>
  new Date(y, m - 1, d, h, min, s, ms).getTime();

describe('the starting time of an opening without a value', () => {
  it.each([
    [[10, 0, 0, 0], '10:15', 12],
    [[10, 14, 0, 0], '10:15', 12],
    [[10, 14, 0, 1], '10:30', 12],
    [[23, 50, 0, 0], '00:00', 13],
  ])('at %j reads %s on day %i', ([h, min, s, ms], time, day) => {
    const now = local(2026, 5, 12, h, min, s, ms);
    const start = startingChoice(null, now);
    expect(start.timeText).toBe(time);
    expect(start.dayIso).toBe(new Date(2026, 4, day).toISOString());
    expect(defaultStartInstant(now) % 900_000).toBe(0);
  });

  it('keeps a given time as it is', () => {
    const value = new Date(2026, 4, 12, 6, 37).toISOString();
    expect(startingChoice(value, local(2026, 1, 1)).timeText).toBe('06:37');
  });

  it('starts from the default for an unreadable value', () => {
    expect(startingChoice('soon', local(2026, 5, 12, 10)).timeText).toBe('10:15');
  });
});

describe('chosenInstant', () => {
  it.each(['', '9:00', '24:00', '12:60', '12:5', 'ab:cd'])('refuses %j', (text) => {
    expect(chosenInstant(new Date(2026, 4, 12).toISOString(), text)).toBeNull();
  });

  it('refuses a missing or unreadable day', () => {
    expect(chosenInstant(null, '10:00')).toBeNull();
    expect(chosenInstant('not a day', '10:00')).toBeNull();
  });

  it('gives the local day at the local time, written in UTC', () => {
    process.env.TZ = 'Asia/Tokyo';
    const day = new Date(2026, 4, 12).toISOString();
    expect(day).toBe('2026-05-11T15:00:00.000Z');
    expect(chosenInstant(day, '08:30')).toBe('2026-05-11T23:30:00.000Z');
  });

  it('refuses a time in the clocks-forward gap and accepts the hour after', () => {
    process.env.TZ = 'Europe/Berlin';
    const day = new Date(2026, 2, 29).toISOString();
    expect(chosenInstant(day, '02:30')).toBeNull();
    expect(chosenInstant(day, '03:00')).toBe('2026-03-29T01:00:00.000Z');
  });
});
