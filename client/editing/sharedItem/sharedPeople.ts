/** How the shared item page names the people of a workspace: comment authors, the assignee, the user. */
import type { TextFunction } from '@i18n';
import type { WorkspaceMember } from '@sync';

const SHORT_ID_LENGTH = 8;

export interface PeopleContext {
  members: readonly WorkspaceMember[];
  meId: string;
  /** The signed-in user's own display name, if any. */
  meName: string | null;
  t: TextFunction;
}

/** A person's name: the user's own, a member's name or e-mail, else the start of the id. */
export function sharedPersonName(userId: string | null, people: PeopleContext): string {
  if (userId === null) return people.t('comments.deletedAuthor');
  if (userId === people.meId) return people.meName || people.t('comments.you');
  const member = people.members.find((candidate) => candidate.userId === userId);
  if (member) return member.displayName || member.email || userId;
  return userId.slice(0, SHORT_ID_LENGTH);
}

/** A member's picture; none for the deleted author and for people outside the workspace. */
export function sharedPersonImage(userId: string | null, members: readonly WorkspaceMember[]): string | null {
  if (userId === null) return null;
  return members.find((candidate) => candidate.userId === userId)?.avatarUrl ?? null;
}

/** Whether the user is a guest here; with no members read no one is. */
export function isGuestAmong(members: readonly WorkspaceMember[], meId: string): boolean {
  return members.some((member) => member.userId === meId && member.role === 'guest');
}
