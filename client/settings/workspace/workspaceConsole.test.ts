import { describe, expect, it } from 'vitest';
import type { Workspace } from '@sync';
import {
  confirmsName,
  consoleRights,
  initialsOf,
  linkFacts,
  purgeDate,
  storageUse,
} from './workspaceConsole';

const workspace = (role: Workspace['role'], extra: Partial<Workspace> = {}): Workspace => ({
  id: 'w',
  name: 'Team',
  kind: 'company',
  role,
  ...extra,
});

describe('workspace console rules', () => {
  it.each([
    ['owner', {}, { canManage: true, canLeave: false, canDelete: true, canEditMembers: true }],
    ['admin', {}, { canManage: true, canLeave: true, canDelete: false, canEditMembers: true }],
    ['member', {}, { canManage: false, canLeave: true, canDelete: false, canEditMembers: false }],
    ['guest', {}, { canManage: false, canLeave: true, canDelete: false, canEditMembers: false }],
    [
      'owner',
      { membershipSource: 'accounts' },
      { canManage: true, canLeave: false, canDelete: false, canEditMembers: false },
    ],
    [
      'owner',
      { kind: 'personal' as const },
      { team: false, canManage: false, canLeave: false, canDelete: false },
    ],
  ] as const)('a %s of %o may %o', (role, extra, rights) => {
    expect(consoleRights(workspace(role, extra))).toMatchObject(rights);
  });

  it.each([
    ['Ada Lovelace', 'AL'],
    ['ada.lovelace@example.test', 'AL'],
    ['  team  ', 'T'],
    ['___', '•'],
  ])('the initials of %o are %s', (name, mark) => expect(initialsOf(name)).toBe(mark));

  it.each([
    [850, 1000, null, 85, 'warning'],
    [950, 1000, null, 95, 'critical'],
    [1200, 1000, null, 100, 'exceeded'],
    [100, undefined, 1000, 10, 'ok'],
    [100, undefined, null, 0, 'unmetered'],
  ])('%i bytes of a quota %o (session %o) give %i %% and %s', (used, quota, session, percent, level) => {
    const use = storageUse({ totalBytes: used, quotaBytes: quota }, null, session);
    expect(use).toMatchObject({ percent, pressure: { level } });
  });

  it('takes the service pressure and the owner total when sent', () => {
    const use = storageUse(
      { totalBytes: 10, ownerTotalBytes: 500, quotaBytes: 1000 },
      { level: 'critical', ratio: 0.5 },
      null,
    );
    expect(use).toMatchObject({ used: 500, percent: 50, pressure: { level: 'critical' } });
  });

  it('tells a past expiry and uses of a link without a used count', () => {
    const now = Date.parse('2030-01-02T00:00:00Z');
    expect(
      linkFacts(
        { token: 't', role: 'member', expiresAt: '2030-01-01T00:00:00Z', maxUses: 5, usedCount: 0 },
        now,
      ),
    ).toEqual([
      { key: 'workspaceSettings.linkExpired' },
      { key: 'workspaceSettings.linkUses', used: 0, max: 5 },
    ]);
  });

  it.each([
    ['Team', 'Team', true],
    ['  Team ', 'Team', true],
    ['team', 'Team', false],
    ['', 'Team', false],
  ])('%o confirms %o: %s', (typed, name, ok) => expect(confirmsName(typed, name)).toBe(ok));

  it('an empty or unreadable purge time gives an empty date', () => {
    expect(purgeDate('')).toBe('');
    expect(purgeDate('soon')).toBe('');
    expect(purgeDate('2030-03-04T12:00:00Z')).not.toBe('');
  });
});
