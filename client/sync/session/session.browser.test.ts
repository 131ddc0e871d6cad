import { createMemoryStorage, createTestEngine, makeItem } from '@core/testing';
import { BUILD_ID, SyncEngine } from '@core';
import { describe, expect, inject, it } from 'vitest';
import { commands } from 'vitest/browser';
import { createTestDesktop } from '../testing/desktopPlatform';
import { HttpSyncTransport } from '../transport/httpSyncTransport';
import { createSession } from './session';

const { url } = inject('quomaService');

async function latestCode(email: string): Promise<string> {
  const mail = (await commands.quomaControl(url, 'GET', '/__test/mail', { email })) as {
    messages: Array<{ code: string }>;
  };
  return mail.messages[mail.messages.length - 1]?.code ?? '';
}

describe('the desktop path in Chromium against the service', () => {
  it('signs in by code over CORS, keeps the token in the host store, then pushes and pulls', async () => {
    const { platform, host } = await createTestDesktop();
    const session = createSession({ apiBase: url, storage: createMemoryStorage(), retry: null });
    await session.native.initNativeSession(platform);
    const email = `browser.${Date.now()}@example.test`;

    expect(await session.requestCode(email)).toBe(true);
    const code = await latestCode(email);
    expect(await session.verifyCode(email, code)).toBe(false);
    expect(session.consentRequired.value?.consentVersion).toBeTruthy();
    const consentVersion = session.consentRequired.value?.consentVersion;
    expect(
      await session.verifyCode(email, code, { consentVersion, country: 'DE', birthDate: '1990-01-01' }),
    ).toBe(true);
    expect(session.state).toMatchObject({ status: 'authenticated', email });
    expect([...host.credentials.values()][0]).toMatch(/^\{"token":"qms1_[0-9a-f]{64}","expiresAt":"/);

    const options = {
      baseUrl: url,
      fetch: session.sessionFetch,
      getCsrfToken: session.getCsrfToken,
      csrfHeader: session.getCsrfHeader(),
      scopeId: session.state.workspaceId,
      clientBuild: BUILD_ID,
    };
    const sender = createTestEngine();
    const receiver = createTestEngine();
    try {
      await sender.ctx.items.put(makeItem('browser-item', { title: 'Из браузера' }));
      expect((await new SyncEngine(sender.ctx, new HttpSyncTransport(options)).sync()).pushed).toBe(1);
      await new SyncEngine(receiver.ctx, new HttpSyncTransport(options)).sync();
      expect(await receiver.ctx.items.get('browser-item')).toEqual(
        await sender.ctx.items.get('browser-item'),
      );
    } finally {
      await Promise.all([sender.drop(), receiver.drop()]);
    }
  });
});
