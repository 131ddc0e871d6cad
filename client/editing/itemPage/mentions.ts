/**
 * The people a comment can mention: the other members of the shared workspace, matched against
 * what follows "@", and the small texts the comment thread shows for authors.
 */
import { richTextToPlain } from '@core';
import type { WorkspaceMember } from '@sync';
import type { MentionCandidate } from '../richText/editorTypes';
import { isSharedWorkspace } from './itemPage';

const SHORT_ID_LENGTH = 8;

interface MemberSource {
  state: { workspaceId: string | null; workspaces: readonly { id: string; kind: string }[] };
  listWorkspaceMembers(workspaceId: string): Promise<WorkspaceMember[] | null>;
}

/** One candidate per member other than the user, in the service's order. */
export function mentionCandidatesOf(members: readonly WorkspaceMember[], meId: string): MentionCandidate[] {
  return members
    .filter((member) => member.userId !== meId)
    .map((member) => {
      const name = member.displayName?.trim() ?? '';
      const email = member.email !== null && member.email !== '' ? member.email : null;
      const candidate: MentionCandidate = {
        id: member.userId,
        label: name !== '' ? name : (email ?? member.userId.slice(0, SHORT_ID_LENGTH)),
      };
      if (name !== '' && email !== null) candidate.sublabel = email;
      return candidate;
    });
}

/** The candidates of the active workspace; none outside a shared one or when listing fails. */
export async function loadMentionCandidates(
  session: MemberSource,
  meId: string,
): Promise<MentionCandidate[]> {
  const workspaceId = session.state.workspaceId;
  if (workspaceId === null || !isSharedWorkspace(session.state)) return [];
  const members = await session.listWorkspaceMembers(workspaceId);
  return members === null ? [] : mentionCandidatesOf(members, meId);
}

/** The candidates whose label or sublabel holds the query, earliest match first. */
export function matchMentionCandidates(
  candidates: readonly MentionCandidate[],
  query: string,
): MentionCandidate[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return [...candidates];
  return candidates
    .map((candidate, index) => ({
      candidate,
      index,
      at: `${candidate.label} ${candidate.sublabel ?? ''}`.toLowerCase().indexOf(needle),
    }))
    .filter((entry) => entry.at >= 0)
    .sort((a, b) => a.at - b.at || a.index - b.index)
    .map((entry) => entry.candidate);
}

/** The avatar letter of a name: its first character in upper case, "·" for an empty name. */
export function initialOf(name: string): string {
  const first = [...name.trim()][0];
  return first === undefined ? '·' : first.toUpperCase();
}

/** Whether a comment body has text to send; images and mentions alone carry none. */
export function hasCommentText(body: unknown): boolean {
  return richTextToPlain(body).trim() !== '';
}
