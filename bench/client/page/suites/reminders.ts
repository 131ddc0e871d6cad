/**
 * The personal reminder feed over two engines (the personal workspace and the current shared
 * one), 10,000 items and 1,000 reminders: one run started by a change notification of the current
 * workspace, until the feed publishes its new list.
 */

import { effectScope, watch } from 'vue';
import {
  engineForScope,
  type PersonalReminder,
  reminderFeedItems,
  setEngine,
  updateItem,
  usePersonalReminderFeed,
} from '../../../../client/core/index';
import { closeScopeEngine } from '../../../../client/core/accounts/scopeEngines';
import { dropDatabase } from '../../../../client/core/testing/fixtures/databases';
import { installFakeAccountPort } from '../../../../client/core/testing/fakeAccountPort';
import { check, type Measurement, percentiles, quantile, type Report, within } from '../measure';
import { benchEngine, bulkWrite, itemId, mixedItem, range } from '../seed';

const ITEMS_PER_ENGINE = 5_000;
const REMINDERS = 1_000;
const RUNS = 15;
const FEED_RUN_BUDGET_MS = 150;

const personal = {
  id: 'personal:u1',
  name: 'Me',
  kind: 'personal',
  role: 'owner',
} as const;
const team = {
  id: 'w-team',
  name: 'Team',
  kind: 'shared',
  role: 'member',
} as const;

/** Open items, half of them dated, so anchored and absolute reminders both resolve. */
function openItem(prefix: string, index: number) {
  const item = mixedItem(index, {
    completedAt: undefined,
    title: `${prefix} task ${index}`,
  });
  return { ...item, id: `${prefix}-${itemId(index)}` };
}

function reminderRow(index: number): PersonalReminder {
  const inTeam = index % 2 === 1;
  const itemIndex = (index * 5) % ITEMS_PER_ENGINE;
  const anchored = index % 4 === 0;
  return {
    id: `reminder-${String(index).padStart(5, '0')}`,
    itemId: `${inTeam ? 'team' : 'own'}-${itemId(itemIndex)}`,
    scopeId: inTeam ? team.id : null,
    at: new Date(Date.UTC(2030, 0, 1) + index * 60_000).toISOString(),
    ...(anchored ? { anchor: 'dueAt' as const, offsetMinutes: -15 } : { anchor: 'absolute' as const }),
    createdAt: '2025-01-01T10:00:00.000Z',
    updatedAt: '2025-01-01T10:00:00.000Z',
  } as PersonalReminder;
}

/** The item of the team workspace that the reminder of odd index 2n + 1 points at. */
function teamItemWithReminder(n: number): string {
  return reminderRow(2 * n + 1).itemId;
}

/** Resolves with the time from `start` until the feed publishes a list other than `before`. */
function nextPublish(before: unknown, start: number): Promise<number> {
  return new Promise((resolve) => {
    const stop = watch(reminderFeedItems, (items) => {
      if (items === before) return;
      stop();
      resolve(performance.now() - start);
    });
  });
}

export async function reminders(report: Report): Promise<Measurement[]> {
  installFakeAccountPort({
    workspaces: [personal, team],
    workspaceId: team.id,
  });
  const current = benchEngine('reminders-team');
  setEngine(current);
  const own = engineForScope(personal.id);
  const scope = effectScope();
  try {
    await bulkWrite(
      current.ctx.db,
      'items',
      range(ITEMS_PER_ENGINE, (i) => openItem('team', i)),
    );
    await bulkWrite(
      own.ctx.db,
      'items',
      range(ITEMS_PER_ENGINE, (i) => openItem('own', i)),
    );
    await bulkWrite(own.ctx.db, 'reminders', range(REMINDERS, reminderRow));

    const first = nextPublish(reminderFeedItems.value, performance.now());
    scope.run(() => usePersonalReminderFeed());
    const firstMs = await first;
    const published = reminderFeedItems.value.length;
    check(published > REMINDERS / 2, `the feed lists the reminders (${published})`);
    check(
      reminderFeedItems.value.some((item) => item.reminderScopeId === personal.id),
      'reminders of the personal workspace carry its scope',
    );
    report(`first feed run ${firstMs.toFixed(1)} ms, ${published} entries`);

    const samples: number[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      const target = teamItemWithReminder(run);
      const start = performance.now();
      const done = nextPublish(reminderFeedItems.value, start);
      await updateItem(current, target, { title: `Renamed ${run}` });
      samples.push(await done);
    }
    const renamed = reminderFeedItems.value.find((item) => item.id === teamItemWithReminder(RUNS - 1));
    check(renamed?.title === `Renamed ${RUNS - 1}`, 'the last change reached the feed');
    report(`feed run after a change p50 ${quantile(samples, 0.5).toFixed(1)} ms`);
    const [p50, p95] = percentiles(
      'p9.reminderFeed.10k.1k',
      'reminder feed run after a change, 2 engines, 10k items, 1k reminders',
      samples,
    ) as [Measurement, Measurement];
    return [within(p50, FEED_RUN_BUDGET_MS), p95];
  } finally {
    scope.stop();
    closeScopeEngine(personal.id);
    await dropDatabase(own.ctx.db);
    await current.drop();
  }
}
