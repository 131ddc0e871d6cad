import { describe, expect, it } from 'vitest';
import { avatarHue, avatarInitials, avatarLook } from './avatarLook';
import { memberLabel, personName } from './memberLabel';

describe('avatarLook', () => {
  it.each([
    ['Ann-Marie Lee', 'AM'],
    ['mary_jo', 'MJ'],
    ['Zoe', 'Z'],
    ['', '?'],
    ['  --  ', '?'],
    ['ann.lee@example.com', 'AL'],
    ['ёжик  в тумане', 'ЁВ'],
  ])('gives %j the initials %j', (name, initials) => {
    expect(avatarInitials(name)).toBe(initials);
  });

  it.each([
    ['a', 97],
    ['ab', 225],
    ['?', 63],
  ])('gives the seed %j the hue %i', (seed, hue) => {
    expect(avatarHue(seed)).toBe(hue);
  });

  it('takes the hue from the seed, else the name, else a question mark, and scales the type', () => {
    expect(avatarLook('Zoe', 'a', 20)).toEqual({
      initials: 'Z',
      background: 'oklch(var(--avatar-bg-l) var(--avatar-bg-c) 97)',
      color: 'oklch(var(--avatar-fg-l) var(--avatar-fg-c) 97)',
      fontSize: 8,
    });
    expect(avatarLook('ab', undefined, 18).color).toBe('oklch(var(--avatar-fg-l) var(--avatar-fg-c) 225)');
    expect(avatarLook('', undefined, 22)).toMatchObject({
      initials: '?',
      color: 'oklch(var(--avatar-fg-l) var(--avatar-fg-c) 63)',
      fontSize: 9,
    });
  });
});

describe('memberLabel', () => {
  const members = [
    { userId: 'u1', displayName: 'Ann', email: 'ann@example.com', avatarUrl: null, role: 'member' as const },
    { userId: 'u2', displayName: null, email: 'bob@example.com', avatarUrl: null, role: 'guest' as const },
    { userId: 'u3', displayName: null, email: null, avatarUrl: null, role: 'owner' as const },
  ];

  it('names a member by display name, else e-mail, else user id, and an unknown id by itself', () => {
    expect(members.map(memberLabel)).toEqual(['Ann', 'bob@example.com', 'u3']);
    expect(personName(members, 'u2')).toBe('bob@example.com');
    expect(personName(members, 'gone')).toBe('gone');
  });
});
