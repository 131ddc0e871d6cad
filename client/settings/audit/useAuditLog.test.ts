import { describe, expect, it } from 'vitest';
import { AUDIT_PAGE_SIZE, type AuditEvent } from './auditEvents';
import { createAuditLog } from './useAuditLog';

const BASE = 'https://api.example.test';

type Reply = Response | Error | (() => Promise<Response>);

/** A fetch answering from a script, recording the addresses asked for. */
function scriptedFetch() {
  const replies: Reply[] = [];
  const requests: { url: string }[] = [];
  return {
    requests,
    answer: (...next: Reply[]) => void replies.push(...next),
    fetch: async (input: RequestInfo | URL) => {
      requests.push({ url: String(input) });
      const reply = replies.shift() ?? Response.json({});
      if (reply instanceof Error) throw reply;
      return reply instanceof Response ? reply : reply();
    },
  };
}

const json = (body: unknown) => Response.json(body);

const events = (count: number, from = 0): AuditEvent[] =>
  Array.from({ length: count }, (_, index) => ({
    type: 'workspace.member.added',
    occurredAt: new Date(Date.UTC(2030, 0, 1) - (from + index) * 1000).toISOString(),
    actorUserId: `u${from + index}`,
  }));

function harness() {
  const wire = scriptedFetch();
  const log = createAuditLog({ apiBase: BASE, sessionFetch: wire.fetch });
  const queries = () => wire.requests.map((request) => new URL(request.url).search);
  return { wire, log, queries };
}

describe('useAuditLog', () => {
  it('pages with the service cursor and keeps every event it already shows', async () => {
    const { wire, log, queries } = harness();
    wire.answer(
      json({ events: events(50), nextCursor: { before: '2029-12-31T23:59:11.000Z', beforeId: 'e-49' } }),
      json({ events: events(3, 50), nextCursor: null }),
    );
    await log.load();
    expect(log.state).toMatchObject({ exhausted: false, error: null });
    await log.loadMore();
    expect(queries()).toEqual(['?limit=50', '?limit=50&before=2029-12-31T23%3A59%3A11.000Z&beforeId=e-49']);
    expect(log.state.events.map((event) => event.actorUserId)).toEqual(
      events(53).map((event) => event.actorUserId),
    );
    expect(log.state.exhausted).toBe(true);
    await log.loadMore();
    expect(wire.requests).toHaveLength(2);
  });

  it('without a cursor from the service asks for the events before the last one; a short page ends it', async () => {
    const { wire, log, queries } = harness();
    wire.answer(json({ events: events(AUDIT_PAGE_SIZE) }), json({ events: [] }));
    await log.load();
    await log.loadMore();
    expect(queries()[1]).toBe(
      '?' + new URLSearchParams({ limit: '50', before: events(50)[49]!.occurredAt }).toString(),
    );
    expect(log.state).toMatchObject({ exhausted: true });
    expect(log.state.events).toHaveLength(50);
  });

  it.each([
    ['403', new Response('', { status: 403 }), 'audit_forbidden'],
    ['500', new Response('', { status: 500 }), 'audit_load_failed'],
    ['a network failure', new TypeError('offline'), 'audit_load_failed'],
    ['an unreadable answer', new Response('<html>', { status: 200 }), 'audit_load_failed'],
  ])('a first page failing with %s empties the list with %s', async (_case, reply, code) => {
    const { wire, log } = harness();
    wire.answer(reply);
    await log.load();
    expect(log.state).toMatchObject({ events: [], error: code, loading: false });
  });

  it('a failed next page keeps the events; without an API base nothing is sent', async () => {
    const { wire, log } = harness();
    wire.answer(json({ events: events(50) }), new Response('', { status: 502 }));
    await log.load();
    await log.loadMore();
    expect(log.state).toMatchObject({ error: 'audit_load_failed', loadingMore: false });
    expect(log.state.events).toHaveLength(50);

    const offline = createAuditLog({ apiBase: '', sessionFetch: wire.fetch });
    await offline.load();
    expect(offline.state.error).toBe('api_unavailable');
    expect(wire.requests).toHaveLength(2);
  });

  it('a refresh while a next page loads drops that page, so two loads never mix', async () => {
    const { wire, log } = harness();
    let release!: (response: Response) => void;
    wire.answer(
      json({ events: events(50) }),
      () => new Promise<Response>((resolve) => (release = resolve)),
      json({ events: events(2, 100) }),
    );
    await log.load();
    const more = log.loadMore();
    await log.load();
    release(json({ events: events(10, 50) }));
    await more;
    expect(log.state.events.map((event) => event.actorUserId)).toEqual(['u100', 'u101']);
  });
});
