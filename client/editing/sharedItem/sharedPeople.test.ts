import { describe, expect, it } from 'vitest';
import { useI18n } from '@i18n';
import type { WorkspaceMember } from '@sync';
import { isGuestAmong, sharedPersonImage, sharedPersonName } from './sharedPeople';

const { t } = useI18n();
const members: WorkspaceMember[] = [
  { userId: 'me', displayName: 'Mia', email: 'mia@x.test', avatarUrl: null, role: 'guest' },
  {
    userId: 'ann',
    displayName: 'Ann',
    email: 'ann@x.test',
    avatarUrl: 'https://img.test/ann.png',
    role: 'admin',
  },
  { userId: 'bob', displayName: null, email: 'bob@x.test', avatarUrl: null, role: 'member' },
  { userId: 'cy', displayName: null, email: null, avatarUrl: null, role: 'member' },
];

describe('sharedPersonName', () => {
  it.each([
    ['the deleted author', null, 'Mia Stone', t('comments.deletedAuthor')],
    ['the user by the session name', 'me', 'Mia Stone', 'Mia Stone'],
    ['the user without a session name', 'me', null, t('comments.you')],
    ['a member by name', 'ann', null, 'Ann'],
    ['a member by e-mail', 'bob', null, 'bob@x.test'],
    ['a member by id', 'cy', null, 'cy'],
    ['someone outside by the start of the id', '01HZXKQ8R9ABCDEFG', null, '01HZXKQ8'],
  ])('names %s', (_name, userId, meName, expected) => {
    expect(sharedPersonName(userId, { members, meId: 'me', meName, t })).toBe(expected);
  });
});

describe('sharedPersonImage and isGuestAmong', () => {
  it('shows a member’s picture only, and reads the guest role from the members', () => {
    expect(sharedPersonImage('ann', members)).toBe('https://img.test/ann.png');
    expect([sharedPersonImage(null, members), sharedPersonImage('stranger', members)]).toEqual([null, null]);
    expect([isGuestAmong(members, 'me'), isGuestAmong(members, 'ann'), isGuestAmong([], 'me')]).toEqual([
      true,
      false,
      false,
    ]);
  });
});
