import { describe, expect, it, vi } from 'vitest';
import { useI18n } from '@i18n';
import type { MoveConfirmRequest } from './moveConfirm';
import { useSharedMoves, type SharedMoveOptions } from './useSharedMoves';

const { t } = useI18n();

function setUp(answer: boolean, reply: () => Promise<Response>, csrfToken: string | null = 'tok') {
  const sessionFetch = vi.fn((_input: RequestInfo | URL, _init?: RequestInit) => reply());
  const screen = { toast: vi.fn(), openSharedList: vi.fn(), openRoot: vi.fn() };
  const requestSync = vi.fn();
  const asked: MoveConfirmRequest[] = [];
  const options: SharedMoveOptions = {
    session: {
      apiBase: 'https://api.test',
      sessionFetch,
      state: { csrfToken, csrfHeader: 'x-csrf-token' },
    },
    confirm: async (request) => {
      asked.push(request);
      return answer;
    },
    requestSync,
  };
  return { moves: useSharedMoves(screen, options), sessionFetch, screen, requestSync, asked };
}

const json = (status: number, body: unknown) =>
  Promise.resolve(
    new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } }),
  );

describe('moving into a shared list', () => {
  it('asks with the list and the root named, and a refusal sends nothing', async () => {
    const given = setUp(false, () => json(200, { moved: 3 }));
    await given.moves.moveIntoList('w 1', 'Family', 'areas', 'a1', 'Home');
    expect(given.asked).toEqual([
      {
        title: t('entity.moveToListConfirmTitle', { list: 'Family' }),
        description: t('entity.moveToListConfirmArea', { name: 'Home' }),
        confirmLabel: t('entity.moveToListConfirm'),
      },
    ]);
    expect(given.sessionFetch).not.toHaveBeenCalled();
    expect(given.screen.toast).not.toHaveBeenCalled();
  });

  it('on success posts the root, asks for a sync, toasts and opens the list', async () => {
    const given = setUp(true, () => json(200, { moved: 4 }));
    await given.moves.moveIntoList('w 1', 'Family', 'projects', 'p1', 'Garden');
    const [url, init] = given.sessionFetch.mock.calls[0]!;
    expect(url).toBe('https://api.test/auth/workspaces/w%201/move-in');
    expect(init).toMatchObject({
      method: 'POST',
      credentials: 'include',
      headers: { 'Content-Type': 'application/json', 'x-csrf-token': 'tok' },
    });
    expect(JSON.parse(String(init?.body))).toEqual({ rootTable: 'projects', rootId: 'p1' });
    expect(given.asked[0]?.description).toBe(t('entity.moveToListConfirmProject', { name: 'Garden' }));
    expect(given.requestSync).toHaveBeenCalledOnce();
    expect(given.screen.toast).toHaveBeenCalledWith(t('entity.movedToList'));
    expect(given.screen.openSharedList).toHaveBeenCalledWith('w 1');
  });

  it('sends no CSRF header without a token', async () => {
    const given = setUp(true, () => json(200, { moved: true }), null);
    await given.moves.moveIntoList('w1', 'Family', 'projects', 'p1', 'Garden');
    expect(given.sessionFetch.mock.calls[0]![1]?.headers).toEqual({ 'Content-Type': 'application/json' });
  });

  it.each([
    ['a server error', () => json(500, { moved: 2 })],
    ['an answer that moved nothing', () => json(200, { moved: 0 })],
    ['an answer without a count', () => json(200, {})],
    ['an answer that is not JSON', () => Promise.resolve(new Response('<html>', { status: 200 }))],
    ['a network failure', () => Promise.reject(new TypeError('offline'))],
  ])('%s shows the failure and neither syncs nor navigates', async (_name, reply) => {
    const given = setUp(true, reply);
    await given.moves.moveIntoList('w1', 'Family', 'projects', 'p1', 'Garden');
    expect(given.screen.toast).toHaveBeenCalledWith(t('entity.moveFailed'));
    expect(given.screen.toast).toHaveBeenCalledOnce();
    expect(given.requestSync).not.toHaveBeenCalled();
    expect(given.screen.openSharedList).not.toHaveBeenCalled();
  });
});

describe('making a root personal again', () => {
  it('asks first, moves it out of the list, toasts for an area and opens the area', async () => {
    const given = setUp(true, () => json(200, { moved: 2 }));
    await given.moves.makePersonal('w 1', 'areas', 'a1', 'Home');
    expect(given.asked).toEqual([
      {
        title: t('entity.makePersonalConfirmTitle', { name: 'Home' }),
        description: t('entity.makePersonalConfirmText'),
        confirmLabel: t('entity.makePersonal'),
      },
    ]);
    expect(given.sessionFetch.mock.calls[0]![0]).toBe('https://api.test/auth/workspaces/w%201/move-out');
    expect(JSON.parse(String(given.sessionFetch.mock.calls[0]![1]?.body))).toEqual({
      rootTable: 'areas',
      rootId: 'a1',
    });
    expect(given.requestSync).toHaveBeenCalledOnce();
    expect(given.screen.toast).toHaveBeenCalledWith(t('entity.madePersonalArea'));
    expect(given.screen.openRoot).toHaveBeenCalledWith('areas', 'a1');
  });

  it.each([
    ['declined', false, () => json(200, { moved: 1 }), []],
    ['nothing moved', true, () => json(200, { moved: 0 }), [[t('entity.moveFailed')]]],
    ['refused', true, () => json(403, {}), [[t('entity.moveFailed')]]],
  ] as const)('%s: no navigation and no sync', async (_case, answer, reply, toasts) => {
    const given = setUp(answer, reply);
    await given.moves.makePersonal('w1', 'projects', 'p1', 'Garden');
    expect(given.screen.openRoot).not.toHaveBeenCalled();
    expect(given.requestSync).not.toHaveBeenCalled();
    expect(given.screen.toast.mock.calls).toEqual(toasts);
  });
});
