/**
 * The account service's workspace calls: switching, creating, deleting and leaving workspaces,
 * invite links and joining, members and their roles, invitations by e-mail. None throws: each
 * answers its failure value, and the screens turn those into texts.
 */
import { isWorkspaceRecord, textOrNull, type Workspace, type WorkspaceMember } from './sessionState';

export type InviteRole = 'admin' | 'member' | 'guest';
export type LinkRole = 'member' | 'guest';

export interface WorkspaceInvite {
  id: string;
  email: string;
  role: InviteRole;
  status: 'pending' | 'accepted' | 'revoked';
  /** Only on a newly created invitation: "sent" when the service e-mailed it. */
  delivery?: string;
}

export interface InviteLink {
  token: string;
  role: LinkRole;
  expiresAt: string | null;
  maxUses: number | null;
  usedCount: number;
}

export interface InviteLinkOptions {
  expiresInHours: number | null;
  maxUses: number | null;
}

export type DeleteOutcome = { ok: true; purgeAfter: string } | { ok: false; reason: string };

export interface CreateWorkspaceRequest {
  kind: 'shared';
  name: string;
  sourceWorkspaceId: string;
  shareRootTable: 'projects' | 'areas';
  shareRootId: string;
}

export interface WorkspaceApi {
  switchWorkspace(workspaceId: string): Promise<boolean>;
  createWorkspace(request: CreateWorkspaceRequest): Promise<Workspace | null>;
  deleteWorkspace(workspaceId: string, confirmName: string): Promise<DeleteOutcome>;
  listDeletedWorkspaces(): Promise<Workspace[]>;
  restoreWorkspace(workspaceId: string): Promise<boolean>;
  leaveWorkspace(workspaceId: string): Promise<boolean>;
  fetchInviteLink(workspaceId: string): Promise<InviteLink | null>;
  createInviteLink(
    workspaceId: string,
    role: LinkRole,
    options?: InviteLinkOptions,
  ): Promise<InviteLink | null>;
  revokeInviteLink(workspaceId: string): Promise<boolean>;
  joinWorkspace(token: string): Promise<Workspace | null>;
  addWorkspaceMember(workspaceId: string, userId: string, role: InviteRole): Promise<boolean>;
  /** The members of a workspace; null when the service refuses or cannot be reached. */
  listWorkspaceMembers(workspaceId: string): Promise<WorkspaceMember[] | null>;
  updateWorkspaceMemberRole(
    workspaceId: string,
    userId: string,
    role: InviteRole,
  ): Promise<WorkspaceMember | null>;
  removeWorkspaceMember(workspaceId: string, userId: string): Promise<boolean>;
  createWorkspaceInvite(
    workspaceId: string,
    email: string,
    role: InviteRole,
  ): Promise<WorkspaceInvite | null>;
  /** The invitations of a workspace; null when the service refuses or cannot be reached. */
  listWorkspaceInvites(workspaceId: string): Promise<WorkspaceInvite[] | null>;
  revokeWorkspaceInvite(workspaceId: string, inviteId: string): Promise<boolean>;
}

type Answer = Record<string, unknown>;

export interface WorkspaceCall {
  method?: string;
  json?: unknown;
  write?: boolean;
}

/** What the calls need of the session they belong to. */
export interface WorkspaceApiPort {
  apiBase: string;
  /** Sends a request under the API base; null when nothing was sent or it did not complete. */
  call(path: string, call?: WorkspaceCall): Promise<Response | null>;
  /** Whether the session may send writes now (it holds a CSRF token). */
  canWrite(): boolean;
  carriesSession(answer: unknown): answer is Answer;
  applySession(answer: Answer, switchingWorkspace?: boolean): void;
  setSwitching(on: boolean): void;
  refresh(): Promise<void>;
  replaceWorkspaces(workspaces: unknown[]): void;
}

const MEMBER_ROLES: readonly string[] = ['owner', 'admin', 'member', 'guest'];
const INVITE_STATUSES: readonly string[] = ['pending', 'accepted', 'revoked'];

function isRecord(value: unknown): value is Answer {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

async function readJson(response: Response): Promise<unknown> {
  try {
    return (await response.json()) as unknown;
  } catch {
    return undefined;
  }
}

function memberOf(value: unknown): WorkspaceMember | null {
  if (!isRecord(value) || typeof value.userId !== 'string' || value.userId === '') return null;
  return {
    userId: value.userId,
    displayName: textOrNull(value.displayName),
    email: textOrNull(value.email),
    avatarUrl: textOrNull(value.avatarUrl),
    role: MEMBER_ROLES.includes(value.role as string) ? (value.role as WorkspaceMember['role']) : 'member',
  };
}

function inviteOf(value: unknown): WorkspaceInvite | null {
  if (!isRecord(value) || typeof value.id !== 'string' || typeof value.email !== 'string') return null;
  const role = value.role === 'admin' || value.role === 'guest' ? value.role : 'member';
  const status = INVITE_STATUSES.includes(value.status as string)
    ? (value.status as WorkspaceInvite['status'])
    : 'pending';
  return { id: value.id, email: value.email, role, status };
}

function linkOf(value: unknown): InviteLink | null {
  if (!isRecord(value) || typeof value.token !== 'string' || value.token === '') return null;
  const whole = (field: unknown) => (typeof field === 'number' && Number.isSafeInteger(field) ? field : null);
  return {
    token: value.token,
    role: value.role === 'guest' ? 'guest' : 'member',
    expiresAt: textOrNull(value.expiresAt),
    maxUses: whole(value.maxUses),
    usedCount: whole(value.usedCount) ?? 0,
  };
}

function listOf<T>(answer: unknown, field: string, read: (value: unknown) => T | null): T[] {
  const values = isRecord(answer) ? answer[field] : undefined;
  if (!Array.isArray(values)) return [];
  return values.map(read).filter((entry): entry is T => entry !== null);
}

const workspacePath = (workspaceId: string) => '/auth/workspaces/' + encodeURIComponent(workspaceId);

export function createWorkspaceApi(port: WorkspaceApiPort): WorkspaceApi {
  const { call } = port;

  async function answerOf(path: string, options: WorkspaceCall = {}): Promise<unknown> {
    const response = await call(path, options);
    if (response === null || !response.ok) return null;
    return (await readJson(response)) ?? {};
  }

  async function succeeded(path: string, options: WorkspaceCall): Promise<boolean> {
    const response = await call(path, options);
    return response !== null && response.ok;
  }

  async function switchWorkspace(workspaceId: string): Promise<boolean> {
    if (port.apiBase === '' || !port.canWrite()) return false;
    port.setSwitching(true);
    const answer = await answerOf('/auth/workspace', { method: 'POST', json: { workspaceId }, write: true });
    if (port.carriesSession(answer)) {
      port.applySession(answer, true);
      return true;
    }
    port.setSwitching(false);
    return false;
  }

  async function deleteWorkspace(workspaceId: string, confirmName: string): Promise<DeleteOutcome> {
    if (port.apiBase === '' || !port.canWrite()) return { ok: false, reason: 'offline' };
    const response = await call(workspacePath(workspaceId), {
      method: 'DELETE',
      json: { confirmName },
      write: true,
    });
    if (response === null) return { ok: false, reason: 'network' };
    const parsed = await readJson(response);
    const body = isRecord(parsed) ? parsed : {};
    if (!response.ok) {
      const reason = typeof body.reason === 'string' && body.reason !== '' ? body.reason : null;
      return { ok: false, reason: reason ?? `http_${response.status}` };
    }
    await port.refresh();
    return { ok: true, purgeAfter: typeof body.purgeAfter === 'string' ? body.purgeAfter : '' };
  }

  return {
    switchWorkspace,
    async createWorkspace(request) {
      const answer = await answerOf('/auth/workspaces', { method: 'POST', json: request, write: true });
      if (!isRecord(answer)) return null;
      if (Array.isArray(answer.workspaces)) port.replaceWorkspaces(answer.workspaces);
      return isWorkspaceRecord(answer.workspace) ? answer.workspace : null;
    },
    deleteWorkspace,
    async listDeletedWorkspaces() {
      const answer = await answerOf('/auth/workspaces/deleted');
      const values = isRecord(answer) ? answer.workspaces : undefined;
      return Array.isArray(values) ? values.filter(isWorkspaceRecord) : [];
    },
    async restoreWorkspace(workspaceId) {
      if (!(await succeeded(workspacePath(workspaceId) + '/restore', { method: 'POST', write: true }))) {
        return false;
      }
      await port.refresh();
      return true;
    },
    async leaveWorkspace(workspaceId) {
      const answer = await answerOf(workspacePath(workspaceId) + '/leave', { method: 'POST', write: true });
      if (!port.carriesSession(answer)) return false;
      port.applySession(answer);
      return true;
    },
    async fetchInviteLink(workspaceId) {
      const answer = await answerOf(workspacePath(workspaceId) + '/invite-link');
      return isRecord(answer) ? linkOf(answer.link) : null;
    },
    async createInviteLink(workspaceId, role, options) {
      const answer = await answerOf(workspacePath(workspaceId) + '/invite-link', {
        method: 'POST',
        json: options === undefined ? { role } : { role, ...options },
        write: true,
      });
      return isRecord(answer) ? linkOf(answer.link) : null;
    },
    revokeInviteLink: (workspaceId) =>
      succeeded(workspacePath(workspaceId) + '/invite-link', { method: 'DELETE', write: true }),
    async joinWorkspace(token) {
      const answer = await answerOf('/auth/join', { method: 'POST', json: { token }, write: true });
      if (!isRecord(answer)) return null;
      if (port.carriesSession(answer)) port.applySession(answer);
      return isWorkspaceRecord(answer.workspace) ? answer.workspace : null;
    },
    addWorkspaceMember: (workspaceId, userId, role) =>
      succeeded(workspacePath(workspaceId) + '/members', {
        method: 'POST',
        json: { userId, role },
        write: true,
      }),
    async listWorkspaceMembers(workspaceId) {
      const answer = await answerOf(workspacePath(workspaceId) + '/members');
      return answer === null ? null : listOf(answer, 'members', memberOf);
    },
    async updateWorkspaceMemberRole(workspaceId, userId, role) {
      const answer = await answerOf(`${workspacePath(workspaceId)}/members/${encodeURIComponent(userId)}`, {
        method: 'PATCH',
        json: { role },
        write: true,
      });
      return isRecord(answer) ? memberOf(answer.member) : null;
    },
    removeWorkspaceMember: (workspaceId, userId) =>
      succeeded(`${workspacePath(workspaceId)}/members/${encodeURIComponent(userId)}`, {
        method: 'DELETE',
        write: true,
      }),
    async createWorkspaceInvite(workspaceId, email, role) {
      const answer = await answerOf(workspacePath(workspaceId) + '/invites', {
        method: 'POST',
        json: { email, role },
        write: true,
      });
      if (!isRecord(answer)) return null;
      const invite = inviteOf(answer.invite);
      if (invite === null) return null;
      return typeof answer.delivery === 'string' ? { ...invite, delivery: answer.delivery } : invite;
    },
    async listWorkspaceInvites(workspaceId) {
      const answer = await answerOf(workspacePath(workspaceId) + '/invites');
      return answer === null ? null : listOf(answer, 'invites', inviteOf);
    },
    revokeWorkspaceInvite: (workspaceId, inviteId) =>
      succeeded(`${workspacePath(workspaceId)}/invites/${encodeURIComponent(inviteId)}`, {
        method: 'DELETE',
        write: true,
      }),
  };
}
