import { accountKeyFor, ACCOUNT_STORAGE_KEY } from '@core';
import { createMemoryStorage } from '@core/testing';
import { describe, expect, it, vi } from 'vitest';
import { useAccountSwitch } from '../accountSwitch';
import { createSession } from '../session/session';
import { createTestDesktop } from '../testing/desktopPlatform';
import { useLocalService } from '../testing/localService';
import { createSessionGate } from './gate';

const service = useLocalService();

describe('a session the server ended', () => {
  it('brings up the gate and moves the page to "anon" once the token has expired', async () => {
    const desktop = await createTestDesktop();
    const storage = createMemoryStorage();
    const session = createSession({ apiBase: service.url, storage, retry: null });
    await session.native.initNativeSession(desktop.platform);
    const email = `expiring.${Date.now()}@example.test`;
    await service.createUser(email);
    expect(await session.requestCode(email)).toBe(true);
    const codes = await service.mailCodes(email);
    expect(await session.verifyCode(email, codes[codes.length - 1] ?? '')).toBe(true);

    const pageKey = accountKeyFor(session.state.userId, session.state.workspaceId);
    const gate = createSessionGate({
      state: session.state,
      authRequired: true,
      pageKey: () => pageKey,
      storage,
    });
    const reload = vi.fn();
    const stop = useAccountSwitch(reload, {
      session,
      storage,
      events: null,
      pageKey: () => pageKey,
      finishPendingSync: async () => true,
      resetNotifications: async () => undefined,
    });
    expect(gate.showGate.value).toBe(false);
    expect(gate.sessionSettled.value).toBe(true);

    const expiresAt = Date.parse(JSON.parse([...desktop.host.credentials.values()][0] ?? '{}').expiresAt);
    await service.setClockOffset(expiresAt - Date.now() + 60_000);
    try {
      await session.refresh();
    } finally {
      await service.setClockOffset(0);
    }
    expect(gate.showGate.value).toBe(true);
    expect(gate.sessionSettled.value).toBe(false);
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(storage.getItem(ACCOUNT_STORAGE_KEY)).toBe('anon');
    stop();
    gate.stop();
  });
});
