import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { closeScopeEngine, engineForScope } from '../accounts/scopeEngines';
import { setEngine } from '../engine/engine';
import type { PersonalReminder } from '../model/records';
import { installFakeAccountPort } from '../testing/fakeAccountPort';
import { useTestEngines } from '../testing/fixtures/engines';
import { noAccountPort, installAccountPort } from '../ports/account';
import {
  engineForReminderScope,
  INVALID_REMINDER,
  itemWorkspaceOf,
  type NewPersonalReminder,
  personalEngine,
  putPersonalReminder,
  reminderTime,
  removePersonalReminder,
  workspaceKey,
} from './personal';

const makeEngine = useTestEngines();

const base: NewPersonalReminder = { id: 'r1', itemId: 'i1', scopeId: null, at: '2025-01-02T08:00:00.000Z' };

afterEach(() => {
  installAccountPort(noAccountPort());
});

describe('reminderTime', () => {
  it.each([
    ['absolute', { ...base }, {}, '2025-01-02T08:00:00.000Z'],
    [
      'due minus 15',
      { ...base, anchor: 'dueAt', offsetMinutes: -15 },
      { dueAt: '2025-03-10T17:00:00.000Z' },
      '2025-03-10T16:45:00.000Z',
    ],
    ['due removed waits', { ...base, anchor: 'dueAt', offsetMinutes: -15 }, { dueAt: null }, null],
    ['no offset', { ...base, anchor: 'dueAt' }, { dueAt: '2025-03-10T17:00:00.000Z' }, null],
    // Europe/Berlin: local midnight of March 10 is 23:00 UTC the day before.
    [
      'date key is local midnight',
      { ...base, anchor: 'scheduledFor', offsetMinutes: 30 },
      { scheduledFor: '2025-03-10' },
      '2025-03-09T23:30:00.000Z',
    ],
    [
      'unparsable anchor date',
      { ...base, anchor: 'scheduledFor', offsetMinutes: 0 },
      { scheduledFor: 'soon' },
      null,
    ],
  ] as const)('%s', (_name, reminder, item, expected) => {
    expect(reminderTime(reminder as PersonalReminder, item as never)).toBe(expected);
  });
});

describe('putPersonalReminder', () => {
  it.each([
    ['the longest offset', { ...base, anchor: 'dueAt', offsetMinutes: 5_256_000 }, true],
    ['an offset one minute longer', { ...base, anchor: 'dueAt', offsetMinutes: 5_256_001 }, false],
    ['February 30', { ...base, at: '2024-02-30T10:00:00Z' }, false],
    ['four fraction digits', { ...base, at: '2025-01-02T08:00:00.0000Z' }, false],
    ['scopeId null', { ...base, scopeId: null }, true],
    ['scopeId absent', { id: 'r1', itemId: 'i1', at: base.at }, false],
  ])('%s', async (_name, reminder, valid) => {
    const engine = makeEngine();
    const written = putPersonalReminder(engine, reminder as NewPersonalReminder);
    if (valid) {
      await expect(written).resolves.toMatchObject({ id: 'r1', createdAt: engine.clock.nowIso() });
      expect(await engine.ctx.reminders.get('r1')).toBeDefined();
    } else {
      await expect(written).rejects.toThrow(INVALID_REMINDER);
      expect(await engine.ctx.reminders.get('r1')).toBeUndefined();
    }
  });

  it('leaves a deleted row when the creation is undone, and restores the stored row when a change is', async () => {
    const engine = makeEngine();
    await putPersonalReminder(engine, base);
    await engine.bus.undo();
    expect((await engine.ctx.reminders.get('r1'))?.deletedAt).toBe(engine.clock.nowIso());

    const second = { ...base, id: 'r2' };
    const created = await putPersonalReminder(engine, second, false);
    engine.clock.advance(60_000);
    await putPersonalReminder(engine, { ...second, at: '2025-01-03T08:00:00.000Z' }, { transactionId: 't1' });
    expect(await engine.ctx.reminders.get('r2')).toMatchObject({
      at: '2025-01-03T08:00:00.000Z',
      createdAt: created.createdAt,
      updatedAt: engine.clock.nowIso(),
    });
    await engine.bus.undo();
    expect((await engine.ctx.reminders.get('r2'))?.at).toBe(base.at);
  });

  it('removes undoably and ignores missing or deleted reminders', async () => {
    const engine = makeEngine();
    await removePersonalReminder(engine, 'nope');
    await putPersonalReminder(engine, base, false);
    await removePersonalReminder(engine, 'r1');
    expect((await engine.ctx.reminders.get('r1'))?.deletedAt).toBeTruthy();
    const before = await engine.ctx.reminders.get('r1');
    engine.clock.advance(1_000);
    await removePersonalReminder(engine, 'r1');
    expect(await engine.ctx.reminders.get('r1')).toEqual(before);
    await engine.bus.undo();
    expect((await engine.ctx.reminders.get('r1'))?.deletedAt).toBeUndefined();
  });
});

describe('workspace rules', () => {
  const shared = { id: 'w-team', name: 'Team', kind: 'shared', role: 'member' } as const;
  const mirror = {
    id: 'w-mirror',
    name: 'Mirror',
    kind: 'shared',
    role: 'member',
    sourceWorkspaceId: 'w-src',
  } as const;
  const personal = { id: 'personal:u1', name: 'Me', kind: 'personal', role: 'owner' } as const;

  beforeEach(() => {
    setEngine(makeEngine());
  });
  afterEach(() => {
    for (const id of [personal.id, shared.id, mirror.id]) closeScopeEngine(id);
  });

  it('finds the personal engine for each session state', () => {
    const installed = setEngine(makeEngine());
    const fake = installFakeAccountPort({ status: 'anonymous', workspaces: [], workspaceId: null });
    expect(personalEngine()).toBe(installed);
    fake.session.status = 'authenticated';
    expect(personalEngine()).toBeNull();
    fake.session.workspaces = [personal, shared];
    fake.session.workspaceId = personal.id;
    expect(personalEngine()).toBe(installed);
    fake.session.workspaceId = shared.id;
    expect(personalEngine()).toBe(engineForScope(personal.id));
    // Shared ownership of a personal-kind workspace does not make it the user's own.
    fake.session.workspaces = [{ ...personal, role: 'member' }, shared];
    expect(personalEngine()).toBeNull();
  });

  it('maps scopes to engines and workspace keys', () => {
    const installed = setEngine(makeEngine());
    installFakeAccountPort({ workspaces: [personal, shared, mirror], workspaceId: shared.id });
    expect(engineForReminderScope(shared.id)).toBe(installed);
    expect(engineForReminderScope(null)).toBe(engineForScope(personal.id));
    expect(engineForReminderScope(mirror.id)).toBe(engineForScope(mirror.id));
    expect(engineForReminderScope('w-left')).toBeNull();
    expect(workspaceKey(null)).toBe(personal.id);
    expect(workspaceKey(mirror.id)).toBe('w-src');
    expect(itemWorkspaceOf({ scopeId: mirror.id })).toBe('w-src');
    expect(itemWorkspaceOf({ scopeId: mirror.id, itemWorkspaceId: 'w-other' })).toBe('w-other');
    expect(itemWorkspaceOf({ scopeId: null, itemWorkspaceId: 'w-other' })).toBe(personal.id);
  });

  it('has no scope engine when signed in without workspaces, the installed one when signed out', () => {
    const installed = setEngine(makeEngine());
    const fake = installFakeAccountPort({ workspaces: [], workspaceId: null });
    expect(engineForReminderScope(null)).toBeNull();
    fake.session.status = 'anonymous';
    expect(engineForReminderScope(null)).toBe(installed);
  });
});
