/** How a workspace member is named in pickers and rows. */
import type { WorkspaceMember } from '@sync';

/** The member's display name, else e-mail, else user id. */
export function memberLabel(member: Pick<WorkspaceMember, 'userId' | 'displayName' | 'email'>): string {
  return member.displayName || member.email || member.userId;
}

/** The name of a user id among the members; an id no member has is shown as itself. */
export function personName(members: readonly WorkspaceMember[], userId: string): string {
  const member = members.find((candidate) => candidate.userId === userId);
  return member ? memberLabel(member) : userId;
}
