import { bench, describe } from 'vitest';
import { orderKeyBetween } from './orderKeys';

const PLACEMENTS = 10_000;

interface Bounds {
  low: string | null;
  high: string | null;
}

const patterns: [string, (bounds: Bounds) => void][] = [
  ['always at the front', (b) => void (b.high = orderKeyBetween(null, b.high))],
  ['always at the end', (b) => void (b.low = orderKeyBetween(b.low, null))],
  ['always between the same two neighbours', (b) => void (b.high = orderKeyBetween(b.low, b.high))],
];

function run(step: (bounds: Bounds) => void, start: Bounds): string {
  const bounds = { ...start };
  for (let i = 0; i < PLACEMENTS; i++) step(bounds);
  return bounds.low === start.low ? (bounds.high ?? '') : (bounds.low ?? '');
}

function startFor(name: string): Bounds {
  return name.includes('between') ? { low: 'V', high: 'W' } : { low: null, high: null };
}

describe(`order keys after ${PLACEMENTS} placements`, () => {
  for (const [name, step] of patterns) {
    const length = run(step, startFor(name)).length;
    bench(`${name} (final key length ${length})`, () => void run(step, startFor(name)), {
      iterations: 5,
      time: 0,
    });
  }
});
