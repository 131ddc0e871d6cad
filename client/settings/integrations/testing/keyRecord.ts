/** A key record as the service lists it, for the page's tests. */
import type { ApiKeyRecord } from '../apiKeys';

export function keyRecord(id: string, extra: Partial<ApiKeyRecord> = {}): ApiKeyRecord {
  return {
    id,
    name: `Key ${id}`,
    keyPrefix: 'cvq_abcdefgh',
    scopes: ['quoma.tasks.read'],
    workspaceId: 'ws1',
    createdAt: '2026-01-05T00:00:00.000Z',
    lastUsedAt: null,
    expiresAt: null,
    ...extra,
  };
}
