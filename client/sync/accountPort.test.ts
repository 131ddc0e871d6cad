import { createMemoryStorage } from '@core/testing';
import { NO_ACCOUNT_SERVICE, accountPort, noAccountPort } from '@core';
import { describe, expect, it } from 'vitest';
import { createAccountPort } from './accountPort';
import { createSession } from './session/session';
import { createFakeFetch, json } from './testing/fakeFetch';

describe('the account port', () => {
  it('answers as a page without a service until one is installed', async () => {
    const port = noAccountPort();
    expect(port.apiBase()).toBe('');
    expect(port.session).toMatchObject({ status: 'unknown', confirmed: false, workspaces: [] });
    expect(port.trackUsage('feature_used', { feature: 'search' })).toBe(false);
    await expect(port.fileUrlClients.attachments('w1').downloadUrl('a1')).rejects.toThrow(NO_ACCOUNT_SERVICE);
    await expect(port.fileUrlClients.assets().uploadUrl('i1', { size: 1 })).rejects.toThrow(
      NO_ACCOUNT_SERVICE,
    );
  });

  // The folder's surface includes its components: its first import compiles them, which on a
  // busy machine takes longer than a unit test's usual time.
  it('importing the folder installs the page port', { timeout: 60_000 }, async () => {
    const { buildSettings } = await import('./index');
    expect(buildSettings.apiBase).not.toBe('');
    expect(accountPort().apiBase()).toBe(buildSettings.apiBase);
  });

  it('follows the session: view, CSRF and scoped file URL clients', async () => {
    const wire = createFakeFetch(() => json({ url: 'https://objects.test/x' }));
    const session = createSession({
      apiBase: 'https://api.test',
      fetch: wire.fetch,
      storage: createMemoryStorage(),
      retry: null,
    });
    const port = createAccountPort({ session: () => session, trackUsage: () => true });
    wire.answer(json({ loggedIn: true, userId: 'u1', csrfToken: 'c1', csrfHeader: 'x-c' }));
    await session.refresh();
    expect(port.session).toMatchObject({ status: 'authenticated', userId: 'u1', confirmed: true });
    expect(port.csrf()).toEqual({ header: 'x-c', token: 'c1' });
    await port.fileUrlClients.attachments('w2').downloadUrl('a1');
    await port.fileUrlClients.attachments().uploadUrl('a1', { size: 2 });
    const [download, upload] = wire.requests.slice(1);
    expect(download?.headers.get('x-scope')).toBe('w2');
    expect(upload?.headers.has('x-scope')).toBe(false);
    expect(upload?.headers.get('x-c')).toBe('c1');
  });
});
