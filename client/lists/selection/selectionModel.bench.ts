import { bench, describe } from 'vitest';
import { extendStep, rangeTo, settle, shiftPick } from './selectionModel';

const order = Array.from({ length: 10_000 }, (_, i) => `item-${i}`);
const anchored = settle(['item-10'], 'item-10');

describe('selection ranges', () => {
  bench('a range over 10,000 ids (goal: under 2 ms)', () => {
    rangeTo(anchored, 'item-9990', order);
  });
  bench('a Shift-click from the first to the last of 10,000 rows (goal: under 2 ms)', () => {
    shiftPick(settle([], null), false, 'item-9999', 'item-0', order);
  });
  const ranged = rangeTo(anchored, 'item-9990', order);
  bench('one Shift+Arrow step at the end of a 10,000-row range (goal: under 2 ms)', () => {
    extendStep(ranged, true, 'item-9990', 1, order);
  });
});
