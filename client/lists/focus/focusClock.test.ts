import { describe, expect, it } from 'vitest';
import { formatMinutes } from '@core';
import {
  nextItemClock,
  pauseClock,
  resumeClock,
  startClock,
  startPosition,
  wholeSeconds,
} from './focusClock';

const queue = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];

describe('focusClock', () => {
  it.each<[string | null, number]>([
    ['b', 1],
    ['c', 2],
    ['missing', 0],
    [null, 0],
  ])('a start id of %s starts at position %i', (startId, position) => {
    expect(startPosition(queue, startId)).toBe(position);
  });

  it('pausing at 0:10 and resuming a minute later goes on from 0:10', () => {
    let clock = startClock(0);
    clock = pauseClock(clock, 10_400);
    expect(wholeSeconds(clock, 70_000)).toBe(10);
    clock = resumeClock(clock, 70_400);
    expect(wholeSeconds(clock, 75_400)).toBe(15);
  });

  it('the next item starts at 0:00 and keeps a paused watch paused', () => {
    const paused = pauseClock(startClock(0), 30_000);
    const next = nextItemClock(paused, 40_000);
    expect([wholeSeconds(next, 90_000), next.running]).toEqual([0, false]);
    const running = nextItemClock(startClock(0), 40_000);
    expect([wholeSeconds(running, 41_500), running.running]).toEqual([1, true]);
  });

  it('never counts backwards when the clock steps back', () => {
    expect(wholeSeconds(startClock(10_000), 5_000)).toBe(0);
  });

  it.each<[number, string]>([
    [0, '0:00'],
    [75, '1:15'],
    [75 * 60 + 3, '75:03'],
  ])('%i s on the watch reads %s', (seconds, text) => {
    expect(formatMinutes(wholeSeconds(startClock(0), seconds * 1000 + 999))).toBe(text);
  });
});
