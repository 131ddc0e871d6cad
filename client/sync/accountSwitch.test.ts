import { ACCOUNT_STORAGE_KEY } from '@core';
import { createMemoryStorage } from '@core/testing';
import { describe, expect, it, vi } from 'vitest';
import { reactive, shallowRef } from 'vue';
import { useAccountSwitch, FINAL_SYNC_TIMEOUT_MS, type AccountSwitchOptions } from './accountSwitch';
import { startState, type SessionState } from './session/sessionState';
import type { PageTimers } from './gate/timers';

const KEY_A = 'w:ws-a';
const KEY_B = 'w:ws-b';

const signedIn = (workspaceId: string): Partial<SessionState> => ({
  status: 'authenticated',
  userId: 'u1',
  workspaceId,
  confirmed: true,
});
const signedOut: Partial<SessionState> = { status: 'anonymous', confirmed: true };

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function manualTimers() {
  const pending = new Set<() => void>();
  const timers: PageTimers = {
    set: (run) => {
      pending.add(run);
      return run;
    },
    clear: (handle) => pending.delete(handle as () => void),
  };
  return { timers, fire: () => [...pending].forEach((run) => run()) };
}

function harness(pageKey: string, start: Partial<SessionState> = {}, extra: AccountSwitchOptions = {}) {
  const steps: string[] = [];
  const state = reactive({ ...startState(), ...start });
  const storage = createMemoryStorage();
  const events = new EventTarget();
  const clock = manualTimers();
  const session = {
    state,
    runSignOutHooks: vi.fn(async (): Promise<void> => {
      steps.push('hooks');
    }),
    forceAnonymous: vi.fn(() => {
      steps.push('forceAnonymous');
      Object.assign(state, { ...startState(), status: 'anonymous', confirmed: true });
    }),
  };
  const reload = vi.fn(() => void steps.push(`reload ${storage.getItem(ACCOUNT_STORAGE_KEY)}`));
  const options: AccountSwitchOptions = {
    session,
    storage,
    events,
    pageKey: () => pageKey,
    timers: clock.timers,
    finishPendingSync: vi.fn(async (timeoutMs: number) => {
      steps.push(`final sync ${timeoutMs}`);
      return true;
    }),
    resetNotifications: vi.fn(async () => void steps.push('reset notifications')),
    adopt: vi.fn(async (userId: string | null, key: string) => void steps.push(`adopt ${userId} ${key}`)),
    ...extra,
  };
  const stop = useAccountSwitch(reload, options);
  const storageEvent = (key: string, newValue: string | null) =>
    events.dispatchEvent(Object.assign(new Event('storage'), { key, newValue }));
  return { steps, state, storage, session, reload, stop, options, clock, storageEvent };
}

describe('useAccountSwitch', () => {
  it.each([
    ['the session confirms the page key', KEY_A, signedIn('ws-a')],
    ['the session is still unknown', KEY_A, {}],
    ['the server did not answer', KEY_A, { status: 'anonymous', confirmed: false }],
    ['a signed-out session on "anon"', 'anon', signedOut],
  ] as const)('does nothing when %s', async (_case, pageKey, start) => {
    const parts = harness(pageKey, start as Partial<SessionState>);
    await settle();
    expect(parts.steps).toEqual([]);
    expect(parts.storage.getItem(ACCOUNT_STORAGE_KEY)).toBeNull();
  });

  it('saves, syncs, withdraws reminders, adopts, stores the key and reloads, in that order', async () => {
    const parts = harness(KEY_A, signedIn('ws-a'));
    parts.state.workspaceId = 'ws-b';
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
    expect(parts.steps).toEqual([
      'hooks',
      `final sync ${FINAL_SYNC_TIMEOUT_MS}`,
      'reset notifications',
      `adopt u1 ${KEY_B}`,
      `reload ${KEY_B}`,
    ]);
  });

  it('moves a signed-out page to "anon" without adopting', async () => {
    const parts = harness(KEY_A, signedIn('ws-a'));
    Object.assign(parts.state, { ...startState(), ...signedOut });
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
    expect(parts.steps).toEqual([
      'hooks',
      `final sync ${FINAL_SYNC_TIMEOUT_MS}`,
      'reset notifications',
      'reload anon',
    ]);
  });

  it.each([
    ['another key', KEY_B, KEY_B],
    ['a removed key', null, 'anon'],
  ])('follows %s stored by another window', async (_case, newValue, expected) => {
    const parts = harness(KEY_A, { status: 'anonymous', confirmed: false });
    parts.storageEvent(ACCOUNT_STORAGE_KEY, newValue);
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
    expect(parts.storage.getItem(ACCOUNT_STORAGE_KEY)).toBe(expected);
  });

  it('ignores other keys and the page key itself in storage events', async () => {
    const parts = harness(KEY_A, signedIn('ws-a'));
    parts.storageEvent('corvane.other', KEY_B);
    parts.storageEvent(ACCOUNT_STORAGE_KEY, KEY_A);
    await settle();
    expect(parts.steps).toEqual([]);
  });

  it('turns anonymous without a reload when the key cannot be stored', async () => {
    const parts = harness('anon', signedOut, { storage: createMemoryStorage({ refuseWrites: true }) });
    Object.assign(parts.state, signedIn('ws-b'));
    await vi.waitFor(() => expect(parts.session.forceAnonymous).toHaveBeenCalledTimes(1));
    await settle();
    expect(parts.reload).not.toHaveBeenCalled();
    expect(parts.state).toMatchObject({ status: 'anonymous', confirmed: true });
  });

  it('turns anonymous after a failing hook and then switches to "anon"', async () => {
    const parts = harness(KEY_A, signedIn('ws-a'));
    parts.session.runSignOutHooks.mockRejectedValueOnce(new Error('editor refused'));
    parts.state.workspaceId = 'ws-b';
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
    expect(parts.steps).toEqual([
      'forceAnonymous',
      'hooks',
      `final sync ${FINAL_SYNC_TIMEOUT_MS}`,
      'reset notifications',
      'reload anon',
    ]);
  });

  it.each([
    ['resetting notifications', 'resetNotifications'],
    ['adoption', 'adopt'],
  ] as const)('turns anonymous when %s fails', async (_case, step) => {
    const parts = harness('anon', signedOut, { [step]: vi.fn().mockRejectedValue(new Error('refused')) });
    Object.assign(parts.state, signedIn('ws-b'));
    await vi.waitFor(() => expect(parts.session.forceAnonymous).toHaveBeenCalled());
    await settle();
    expect(parts.reload).not.toHaveBeenCalled();
    expect(parts.storage.getItem(ACCOUNT_STORAGE_KEY)).toBeNull();
  });

  it('tells the page a switch runs from its start, until it fails or for good once it reloads', async () => {
    let releaseHooks: () => void = () => undefined;
    const switching = shallowRef(false);
    const parts = harness('anon', signedOut, { switching });
    parts.session.runSignOutHooks.mockImplementationOnce(
      () => new Promise<void>((resolve) => (releaseHooks = resolve)),
    );
    Object.assign(parts.state, signedIn('ws-b'));
    await vi.waitFor(() => expect(parts.session.runSignOutHooks).toHaveBeenCalledTimes(1));
    expect(switching.value).toBe(true);
    releaseHooks();
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
    expect(switching.value).toBe(true);

    const refused = harness('anon', signedOut, {
      switching,
      storage: createMemoryStorage({ refuseWrites: true }),
    });
    Object.assign(refused.state, signedIn('ws-b'));
    await vi.waitFor(() => expect(refused.session.forceAnonymous).toHaveBeenCalledTimes(1));
    expect(switching.value).toBe(false);
  });

  it('ignores a second trigger while a switch runs', async () => {
    let releaseHooks: () => void = () => undefined;
    const parts = harness(KEY_A, signedIn('ws-a'));
    parts.session.runSignOutHooks.mockImplementationOnce(
      () => new Promise<void>((resolve) => (releaseHooks = resolve)),
    );
    parts.state.workspaceId = 'ws-b';
    await vi.waitFor(() => expect(parts.session.runSignOutHooks).toHaveBeenCalledTimes(1));
    parts.storageEvent(ACCOUNT_STORAGE_KEY, 'w:ws-c');
    parts.state.workspaceId = 'ws-d';
    await settle();
    releaseHooks();
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
    expect(parts.session.runSignOutHooks).toHaveBeenCalledTimes(1);
    expect(parts.storage.getItem(ACCOUNT_STORAGE_KEY)).toBe(KEY_B);
  });

  it.each([
    ['answers that it timed out', () => Promise.resolve(false)],
    ['fails', () => Promise.reject(new Error('offline'))],
  ])('still switches when the final sync %s', async (_case, finish) => {
    const parts = harness(KEY_A, signedIn('ws-a'), { finishPendingSync: vi.fn(finish) });
    parts.state.workspaceId = 'ws-b';
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
    expect(parts.storage.getItem(ACCOUNT_STORAGE_KEY)).toBe(KEY_B);
  });

  it('stops waiting for a final sync that never answers once its time is up', async () => {
    const parts = harness(KEY_A, signedIn('ws-a'), { finishPendingSync: () => new Promise(() => undefined) });
    parts.state.workspaceId = 'ws-b';
    await settle();
    expect(parts.reload).not.toHaveBeenCalled();
    parts.clock.fire();
    await vi.waitFor(() => expect(parts.reload).toHaveBeenCalledTimes(1));
  });

  it('stops watching and listening when stopped', async () => {
    const parts = harness(KEY_A, signedIn('ws-a'));
    parts.stop();
    parts.state.workspaceId = 'ws-b';
    parts.storageEvent(ACCOUNT_STORAGE_KEY, KEY_B);
    await settle();
    expect(parts.steps).toEqual([]);
  });
});
