import type { WorkspaceMember } from '@sync';
import { describe, expect, it, vi } from 'vitest';
import {
  hasCommentText,
  initialOf,
  loadMentionCandidates,
  matchMentionCandidates,
  mentionCandidatesOf,
} from './mentions';

const member = (userId: string, displayName: string | null, email: string | null): WorkspaceMember => ({
  userId,
  displayName,
  email,
  avatarUrl: null,
  role: 'member',
});

const ME = 'me-user-id';

describe('mention candidates', () => {
  it('names each other member by display name, else e-mail, else the start of the id', () => {
    const members = [
      member('u-anna', '  Anna  ', 'anna@example.test'),
      member(ME, 'Me', null),
      member('u-dan', '', 'dan@example.test'),
      member('0123456789abcdef', null, null),
      member('u-eve', 'Eve', null),
    ];
    expect(mentionCandidatesOf(members, ME)).toEqual([
      { id: 'u-anna', label: 'Anna', sublabel: 'anna@example.test' },
      { id: 'u-dan', label: 'dan@example.test' },
      { id: '0123456789abcdef', label: '01234567' },
      { id: 'u-eve', label: 'Eve' },
    ]);
  });

  it.each([
    ['a shared workspace', 'w1', [{ id: 'w1', kind: 'shared' }], [member('u1', 'Ann', null)], 1],
    ['a refused listing', 'w1', [{ id: 'w1', kind: 'shared' }], null, 0],
    ['a personal record', 'w1', [{ id: 'w1', kind: 'personal' }], [member('u1', 'Ann', null)], 0],
    ['a personal id', 'personal:me', [], [member('u1', 'Ann', null)], 0],
    ['no workspace', null, [], [member('u1', 'Ann', null)], 0],
  ])('loads from %s', async (_case, workspaceId, workspaces, answer, count) => {
    const listWorkspaceMembers = vi.fn(async () => answer);
    const candidates = await loadMentionCandidates(
      { state: { workspaceId, workspaces }, listWorkspaceMembers },
      ME,
    );
    expect(candidates).toHaveLength(count);
    expect(listWorkspaceMembers).toHaveBeenCalledTimes(
      workspaceId === 'w1' && workspaces[0]?.kind === 'shared' ? 1 : 0,
    );
  });

  const candidates = [
    { id: 'd', label: 'Dan' },
    { id: 'a', label: 'Anna' },
    { id: 'z', label: 'Zoe', sublabel: 'zoe@annex.test' },
  ];

  it.each([
    ['an', ['a', 'd', 'z']],
    ['  AN ', ['a', 'd', 'z']],
    ['', ['d', 'a', 'z']],
    ['annex', ['z']],
    ['nobody', []],
  ])('the query %j lists %j', (query, ids) => {
    expect(matchMentionCandidates(candidates, query).map((candidate) => candidate.id)).toEqual(ids);
  });
});

describe('comment texts', () => {
  it.each([
    ['ada', 'A'],
    ['  émile', 'É'],
    ['', '·'],
    ['   ', '·'],
  ])('initialOf(%j) is %s', (name, initial) => {
    expect(initialOf(name)).toBe(initial);
  });

  const paragraph = (...content: unknown[]) => ({ type: 'doc', content: [{ type: 'paragraph', content }] });

  it.each([
    ['blanks', paragraph({ type: 'text', text: '   ' }), false],
    ['an image only', paragraph({ type: 'image', attrs: { src: 'att:1' } }), false],
    [
      'a mention only',
      paragraph({ type: 'mention', attrs: { id: 'u1', label: 'Ann', mentionSuggestionChar: '@' } }),
      false,
    ],
    [
      'a mention and text',
      paragraph({ type: 'mention', attrs: { id: 'u1', label: 'Ann' } }, { type: 'text', text: ' hi' }),
      true,
    ],
  ])('a draft of %s can be sent: %s', (_case, body, sendable) => {
    expect(hasCommentText(body)).toBe(sendable);
  });
});
