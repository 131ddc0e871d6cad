/**
 * Timings of the reconciler over the fake host: the first run's 500 schedules
 * for 600 future reminders, a run in which nothing changed, and writing the
 * fired set of 2,000 entries after one addition (goal: under 2 ms).
 */

import { bench, describe, vi } from 'vitest';
import { createDesktopPlatform } from '../platform/desktop';
import { createFakeHost } from '../testing/fakeHost';
import { makeItem } from '../testing/fixtures/rows';
import { createMemoryStorage } from '../testing/memoryStorage';
import type { ReminderFeedItem } from './feedState';
import { FIRED_SET_STORED, loadFiredSet, reconcileReminderToasts, type ScheduledMap } from './reconcile';

const NOW = Date.parse('2025-06-01T10:00:00.000Z');
vi.stubGlobal('localStorage', createMemoryStorage());

const items: ReminderFeedItem[] = Array.from(
  { length: 600 },
  (_, i) =>
    ({
      ...makeItem(`i${i}`, { title: `Task ${i}` }),
      reminders: [{ id: `r${i}`, at: new Date(NOW + (i + 1) * 60_000).toISOString() }],
    }) as ReminderFeedItem,
);

const host = createFakeHost({ now: () => NOW });
const platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
const run = (scheduled: ScheduledMap) =>
  reconcileReminderToasts({ platform, items, scheduled, now: NOW, canSchedule: true });

describe('reconciliation of 600 reminders', () => {
  bench('first run: 500 schedules', async () => {
    host.toasts.clear();
    await run(new Map());
  });

  const steady: ScheduledMap = new Map();
  bench(
    'a run with nothing changed',
    async () => {
      await run(steady);
    },
    { setup: async () => void (await run(steady)) },
  );
});

describe('fired set', () => {
  localStorage.setItem(
    'fired',
    JSON.stringify(Array.from({ length: FIRED_SET_STORED }, (_, i) => `r${i}:t`)),
  );
  const fired = loadFiredSet('fired');
  let next = 0;
  bench('write 2,000 entries after one addition', () => {
    fired.add(`new${next++}:t`);
  });
});
