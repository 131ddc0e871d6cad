/**
 * What the workspace console decides without drawing anything: what the user's role lets them do,
 * the initials marks, the storage figures and the facts of an invite link.
 */
import type { InviteLink, SessionStatus, Workspace, WorkspaceMember } from '@sync';

export type ConsoleView = 'all' | 'overview' | 'storage' | 'members' | 'invites' | 'roles';

export const ROLE_CHOICES = ['admin', 'member', 'guest'] as const;
export const LINK_ROLE_CHOICES = ['member', 'guest'] as const;
export const POLICY_ROLES = ['owner', 'admin', 'member', 'guest'] as const;

/** Expiry choices: the hours sent ('' = never) and their text keys. */
export const LINK_EXPIRY_CHOICES = [
  { value: '', hours: null, key: 'workspaceSettings.linkExpiryNever' },
  { value: '1', hours: 1, key: 'workspaceSettings.linkExpiry1h' },
  { value: '24', hours: 24, key: 'workspaceSettings.linkExpiry24h' },
  { value: '168', hours: 168, key: 'workspaceSettings.linkExpiry7d' },
  { value: '720', hours: 720, key: 'workspaceSettings.linkExpiry30d' },
] as const;

export const LINK_USES_CHOICES = [
  { value: '', uses: null, key: 'workspaceSettings.linkUsesUnlimited' },
  { value: '1', uses: 1, key: 'workspaceSettings.linkUses1' },
  { value: '5', uses: 5, key: 'workspaceSettings.linkUses5' },
  { value: '25', uses: 25, key: 'workspaceSettings.linkUses25' },
] as const;

export interface ConsoleRights {
  team: boolean;
  canManage: boolean;
  managedByAccounts: boolean;
  canLeave: boolean;
  canDelete: boolean;
  /** Role choices and remove buttons on member rows. */
  canEditMembers: boolean;
}

export function consoleRights(workspace: Workspace | null): ConsoleRights {
  const team = workspace !== null && workspace.kind !== 'personal';
  const role = workspace?.role;
  const canManage = team && (role === 'owner' || role === 'admin');
  const managedByAccounts = workspace?.membershipSource === 'accounts';
  return {
    team,
    canManage,
    managedByAccounts,
    canLeave: team && role !== 'owner' && !managedByAccounts,
    canDelete: team && role === 'owner' && !managedByAccounts,
    canEditMembers: canManage && !managedByAccounts,
  };
}

/** The workspace the session names as current, or null. */
export function currentWorkspace(state: {
  workspaces: readonly Workspace[];
  workspaceId: string | null;
}): Workspace | null {
  return state.workspaces.find((workspace) => workspace.id === state.workspaceId) ?? null;
}

export function isOrganisation(active: Workspace | null): boolean {
  return active !== null && (active.billingOwnerType === 'organization' || !!active.accountOrgId);
}

export const FALLBACK_MARK = '•';

/** The first letters of the first two pieces of a name, split at blanks, "@", ".", "_" and "-". */
export function initialsOf(name: string): string {
  const pieces = name.split(/[\s@._-]+/).filter((piece) => piece.length > 0);
  const mark = pieces
    .slice(0, 2)
    .map((piece) => [...piece][0]!.toUpperCase())
    .join('');
  return mark === '' ? FALLBACK_MARK : mark;
}

const present = (text: string | null): text is string => text !== null && text !== '';

export function memberLabel(member: WorkspaceMember): string {
  if (present(member.displayName)) return member.displayName;
  if (present(member.email)) return member.email;
  return member.userId;
}

export function memberSubline(member: WorkspaceMember): string {
  const label = memberLabel(member);
  return present(member.email) && member.email !== label ? member.email : member.userId;
}

export interface StorageFigures {
  quotaBytes?: number;
  totalBytes?: number;
  ownerTotalBytes?: number;
  attachmentsBytes?: number;
  assetsBytes?: number;
  thumbnailCount?: number;
}

export type PressureLevel = 'ok' | 'warning' | 'critical' | 'exceeded' | 'unmetered';

export interface StoragePressure {
  level: PressureLevel;
  ratio: number | null;
}

export interface StorageUse {
  used: number | null;
  quota: number | null;
  pressure: StoragePressure;
  percent: number;
}

const num = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

export function storageUse(
  storage: StorageFigures | null,
  sent: StoragePressure | null,
  sessionQuota: number | null,
): StorageUse {
  const used = storage === null ? null : (num(storage.ownerTotalBytes) ?? num(storage.totalBytes));
  const quota = num(storage?.quotaBytes) ?? sessionQuota;
  let pressure: StoragePressure;
  if (sent !== null) pressure = sent;
  else if (storage === null || quota === null || quota <= 0) pressure = { level: 'unmetered', ratio: null };
  else {
    const ratio = Math.min((used ?? 0) / quota, 1);
    const level = ratio >= 1 ? 'exceeded' : ratio >= 0.9 ? 'critical' : ratio >= 0.8 ? 'warning' : 'ok';
    pressure = { level, ratio };
  }
  const percent = pressure.ratio === null ? 0 : Math.round(pressure.ratio * 100);
  return { used, quota, pressure, percent };
}

export function barTone(level: PressureLevel): 'danger' | 'warning' | 'accent' {
  if (level === 'exceeded' || level === 'critical') return 'danger';
  return level === 'warning' ? 'warning' : 'accent';
}

export type LinkFact =
  | { key: 'workspaceSettings.linkExpired' }
  | { key: 'workspaceSettings.linkExpires'; at: string }
  | { key: 'workspaceSettings.linkUses'; used: number; max: number };

export function linkFacts(link: InviteLink, now: number): LinkFact[] {
  const facts: LinkFact[] = [];
  if (link.expiresAt !== null) {
    const at = Date.parse(link.expiresAt);
    facts.push(
      Number.isFinite(at) && at <= now
        ? { key: 'workspaceSettings.linkExpired' }
        : { key: 'workspaceSettings.linkExpires', at: link.expiresAt },
    );
  }
  if (link.maxUses !== null)
    facts.push({ key: 'workspaceSettings.linkUses', used: link.usedCount, max: link.maxUses });
  return facts;
}

/** Whether the typed name confirms a deletion: equal once both are trimmed, letter case included. */
export function confirmsName(typed: string, name: string): boolean {
  return typed.trim() === name.trim();
}

/** `purgeAfter` as a calendar date in the system's own locale, or empty when it is no time. */
export function purgeDate(purgeAfter: string): string {
  const at = Date.parse(purgeAfter);
  return Number.isFinite(at) ? new Date(at).toLocaleDateString() : '';
}

export const isSignedIn = (status: SessionStatus) => status === 'authenticated';
