/** The audit log's events as the page shows them: labels, targets, detail lines and filtering. */

export interface AuditEvent {
  type: string;
  occurredAt: string;
  actorUserId?: string | null;
  targetUserId?: string | null;
  targetEmail?: string | null;
  requestId?: string | null;
  beforeRole?: string | null;
  afterRole?: string | null;
  metadata?: unknown;
}

export type AuditError = 'api_unavailable' | 'audit_forbidden' | 'audit_load_failed';

export const AUDIT_PAGE_SIZE = 50;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A non-blank text, trimmed, or null. */
function text(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

export function isAuditEvent(value: unknown): value is AuditEvent {
  return isRecord(value) && typeof value.type === 'string' && typeof value.occurredAt === 'string';
}

export const auditLabelKey = (type: string) => `workspaceAudit.eventType.${type.replaceAll('.', '_')}`;

export function auditTarget(event: AuditEvent): string | null {
  const direct = text(event.targetEmail) ?? text(event.targetUserId);
  if (direct !== null) return direct;
  const hints = isRecord(event.metadata) ? event.metadata.targetHints : undefined;
  if (!isRecord(hints)) return null;
  return text(hints.id) ?? text(hints.projectId);
}

export type AuditDetail =
  | { key: 'workspaceAudit.roleChange'; before: string | null; after: string | null }
  | { key: 'workspaceAudit.accessDeniedReason'; reason: string }
  | { key: 'workspaceAudit.requestId'; requestId: string };

export function auditDetail(event: AuditEvent): AuditDetail | null {
  if (event.type === 'workspace.member.role_changed') {
    return { key: 'workspaceAudit.roleChange', before: text(event.beforeRole), after: text(event.afterRole) };
  }
  if (event.type === 'access.denied') {
    const reason = isRecord(event.metadata) ? text(event.metadata.reason) : null;
    return reason === null ? null : { key: 'workspaceAudit.accessDeniedReason', reason };
  }
  const requestId = text(event.requestId);
  return requestId === null ? null : { key: 'workspaceAudit.requestId', requestId };
}

export function auditTone(type: string): 'danger' | 'warning' | 'plain' {
  if (type === 'access.denied') return 'danger';
  return type.includes('revoked') || type.includes('removed') ? 'warning' : 'plain';
}

export function matchesSearch(event: AuditEvent, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === '') return true;
  const haystack = [event.actorUserId, event.targetUserId, event.targetEmail, event.requestId]
    .filter((part): part is string => typeof part === 'string' && part !== '')
    .join(' ')
    .toLowerCase();
  return haystack.includes(needle);
}

/** The distinct types among the events, ordered by their labels. */
export function auditTypes(
  events: readonly AuditEvent[],
  label: (type: string) => string,
  locale: string,
): string[] {
  return [...new Set(events.map((event) => event.type))].sort((a, b) =>
    label(a).localeCompare(label(b), locale),
  );
}
