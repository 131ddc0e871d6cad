/** The signed-in state of a page and the checks on what the service sends for it. */
import { isLoopbackHost } from './nativeSession';

export type SessionStatus = 'unknown' | 'anonymous' | 'authenticated';
export type UsageRecords = 'account' | 'anonymous';

export interface Workspace {
  id: string;
  name: string;
  kind: 'personal' | 'shared' | 'company';
  role: 'owner' | 'admin' | 'member' | 'guest';
  sourceWorkspaceId?: string | null;
  shareRootTable?: 'projects' | 'areas';
  shareRootId?: string;
  membershipSource?: string | null;
  billingOwnerType?: string | null;
  accountOrgId?: string | null;
  accountOrgSlug?: string | null;
}

/** One member of a workspace, as the account service lists it. */
export interface WorkspaceMember {
  userId: string;
  displayName: string | null;
  email: string | null;
  avatarUrl: string | null;
  role: Workspace['role'];
}

export interface SessionState {
  status: SessionStatus;
  userId: string | null;
  workspaceId: string | null;
  workspaces: Workspace[];
  activeWorkspace: Workspace | null;
  storageQuotaBytes: number | null;
  displayName: string | null;
  email: string | null;
  gender: 'female' | 'male' | null;
  avatarUrl: string | null;
  accountsProfileUrl: string | null;
  accountClosureUrl: string | null;
  csrfToken: string | null;
  csrfHeader: string;
  usageRecords: UsageRecords;
  switchingWorkspace: boolean;
  confirmed: boolean;
}

export const DEFAULT_CSRF_HEADER = 'x-csrf-token';

export function startState(): SessionState {
  return {
    status: 'unknown',
    userId: null,
    workspaceId: null,
    workspaces: [],
    activeWorkspace: null,
    storageQuotaBytes: null,
    displayName: null,
    email: null,
    gender: null,
    avatarUrl: null,
    accountsProfileUrl: null,
    accountClosureUrl: null,
    csrfToken: null,
    csrfHeader: DEFAULT_CSRF_HEADER,
    usageRecords: 'anonymous',
    switchingWorkspace: false,
    confirmed: false,
  };
}

/** An address the page may show as a link: https, or http on a loopback host. */
export function linkOrNull(value: unknown): string | null {
  if (typeof value !== 'string' || value === '') return null;
  try {
    const url = new URL(value);
    if (url.protocol === 'https:' || (url.protocol === 'http:' && isLoopbackHost(url.hostname))) return value;
  } catch {
    return null;
  }
  return null;
}

/** Workspace ids become database names and header values: 1 to 200 visible ASCII characters. */
const WORKSPACE_ID_FORM = /^[\x21-\x7e]{1,200}$/;
const WORKSPACE_ID_FORBIDDEN = /[/\\?#]/;

export function isWorkspaceId(value: unknown): value is string {
  return typeof value === 'string' && WORKSPACE_ID_FORM.test(value) && !WORKSPACE_ID_FORBIDDEN.test(value);
}

export function isWorkspaceRecord(value: unknown): value is Workspace {
  return typeof value === 'object' && value !== null && isWorkspaceId((value as { id?: unknown }).id);
}

export const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);
