import { createMemoryStorage } from '@core/testing';
import { describe, expect, it } from 'vitest';
import { createTestDesktop } from '../testing/desktopPlatform';
import { useLocalService } from '../testing/localService';
import type { FetchFunction } from './nativeSession';
import { createSession, type Session } from './session';

const service = useLocalService();
let counter = 0;

interface Sent {
  url: string;
  authorization: string | null;
  status: number;
}

/** The plain fetch, recording what went out and how it was answered. */
function recordingFetch(sent: Sent[]): FetchFunction {
  return async (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    const response = await fetch(input, init);
    sent.push({
      url,
      authorization: new Headers(init?.headers).get('authorization'),
      status: response.status,
    });
    return response;
  };
}

async function desktopDevice(
  storage = createMemoryStorage(),
  desktop?: Awaited<ReturnType<typeof createTestDesktop>>,
) {
  const made = desktop ?? (await createTestDesktop());
  const sent: Sent[] = [];
  const session = createSession({ apiBase: service.url, storage, retry: null, fetch: recordingFetch(sent) });
  await session.native.initNativeSession(made.platform);
  return { session, storage, desktop: made, sent };
}

const freshEmail = () => `person${++counter}.${Date.now()}@example.test`;

async function latestCode(email: string): Promise<string> {
  const codes = await service.mailCodes(email);
  expect(codes.length).toBeGreaterThan(0);
  return codes[codes.length - 1] as string;
}

const adult = { country: 'DE', birthDate: '1990-05-17' };

/** Signs a new address in by code with consent, country and birth date. */
async function signUp(session: Session, email = freshEmail()): Promise<string> {
  expect(await session.requestCode(email)).toBe(true);
  const code = await latestCode(email);
  expect(await session.verifyCode(email, code)).toBe(false);
  const consent = session.consentRequired.value;
  expect(consent).not.toBeNull();
  expect(await session.verifyCode(email, code, { consentVersion: consent?.consentVersion, ...adult })).toBe(
    true,
  );
  return email;
}

describe('sign-in by code against the service', () => {
  it('a new address needs consent, then verification creates the account', async () => {
    const { session, sent } = await desktopDevice();
    const email = await signUp(session);
    expect(session.state).toMatchObject({
      status: 'authenticated',
      email,
      confirmed: true,
      usageRecords: 'account',
    });
    expect(session.state.workspaces.length).toBeGreaterThan(0);
    expect(sent.some((request) => request.url === service.url + '/auth/native/otp/verify')).toBe(true);
  });

  it.each([
    ['a too-young birth date', { birthDate: new Date().toISOString().slice(0, 10) }, 'age'],
    ['an impossible birth date', { birthDate: '2001-02-30' }, 'birthDate'],
  ])('refuses %s', async (_case, extra, error) => {
    const { session } = await desktopDevice();
    const email = freshEmail();
    await session.requestCode(email);
    const code = await latestCode(email);
    expect(
      await session.verifyCode(email, code, { consentVersion: '2026-01', country: 'DE', ...extra }),
    ).toBe(false);
    expect(session.verifyError.value).toBe(error);
    if (error === 'age') expect(session.minimumAge.value).toBeGreaterThan(0);
  });

  it('a wrong code gives "code"', async () => {
    const { session } = await desktopDevice();
    const email = freshEmail();
    await session.requestCode(email);
    const code = await latestCode(email);
    const wrong = code === '000000' ? '111111' : '000000';
    expect(await session.verifyCode(email, wrong, { consentVersion: '2026-01', ...adult })).toBe(false);
    expect(session.verifyError.value).toBe('code');
  });
});

describe('the desktop token against the service', () => {
  it('is stored, restored by a second start and carried on API requests only', async () => {
    const first = await desktopDevice();
    await signUp(first.session);
    const key =
      'session-v1:' +
      new URL(service.url).origin +
      (new URL(service.url).pathname.replace(/\/+$/, '') || '/');
    const stored = JSON.parse(first.desktop.host.credentials.get(key) ?? 'null');
    expect(Object.keys(stored)).toEqual(['token', 'expiresAt']);
    expect(stored.token).toMatch(/^qms1_[0-9a-f]{64}$/);

    const second = await desktopDevice(first.storage, first.desktop);
    await second.session.refresh();
    expect(second.session.state).toMatchObject({
      status: 'authenticated',
      userId: first.session.state.userId,
    });
    await second.session
      .sessionFetch(service.objectsUrl + '/outside', { method: 'GET' })
      .catch(() => undefined);
    const api = second.sent.filter((request) => request.url.startsWith(service.url));
    expect(api.length).toBeGreaterThan(0);
    expect(api.every((request) => request.authorization === 'QuomaSession ' + stored.token)).toBe(true);
    const outside = second.sent.filter((request) => !request.url.startsWith(service.url));
    expect(outside.map((request) => request.authorization)).toEqual([null]);
  });

  it('past its expiry the refresh gets 401, clears the token and gives confirmed anonymous', async () => {
    const { session, desktop } = await desktopDevice();
    await signUp(session);
    const expiresAt = Date.parse(JSON.parse([...desktop.host.credentials.values()][0] ?? '{}').expiresAt);
    await service.setClockOffset(expiresAt - Date.now() + 60_000);
    try {
      await session.refresh();
    } finally {
      await service.setClockOffset(0);
    }
    expect(session.state).toMatchObject({ status: 'anonymous', confirmed: true });
    expect(desktop.host.credentials.size).toBe(0);
  });

  it('after signOut the old token is refused', async () => {
    const { session, desktop } = await desktopDevice();
    await signUp(session);
    const token = JSON.parse([...desktop.host.credentials.values()][0] ?? '{}').token as string;
    await session.signOut();
    expect(session.state).toMatchObject({ status: 'anonymous', confirmed: true });
    const answer = await fetch(service.url + '/auth/session', {
      headers: { Authorization: 'QuomaSession ' + token },
    });
    expect(answer.status).toBe(401);
  });
});

describe('account calls against the service', () => {
  it('profile, avatar, feedback, work mounts, favourites and time zone round-trip', async () => {
    const { session, sent } = await desktopDevice();
    await signUp(session);
    expect(await session.updateProfile({ fullName: 'Ada Lovelace' })).toBe(true);
    expect(session.state.displayName).toBe('Ada Lovelace');

    const bytes = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4, 0xff, 0xd9]);
    expect(await session.uploadAvatar(new Blob([bytes], { type: 'image/jpeg' }))).toBe(true);
    expect(session.state.avatarUrl).not.toBeNull();
    const served = await session.sessionFetch(session.state.avatarUrl as string);
    expect(new Uint8Array(await served.arrayBuffer())).toEqual(bytes);

    const files = [
      new File(['one'], 'one.png', { type: 'image/png' }),
      new File(['two'], 'two.png', { type: 'image/png' }),
    ];
    expect(await session.submitFeedback({ type: 'bug', message: 'Two shots', attachments: files })).toBe(
      true,
    );
    expect(await session.submitFeedback({ type: 'idea', message: 'Plain text' })).toBe(true);

    expect(await session.saveWorkMounts(['company-1'])).toBe(true);
    expect(await session.saveFavorites([{ kind: 'project', id: 'p1' }])).toBe(true);
    await session.reportTimeZone();
    expect(sent.find((request) => request.url.endsWith('/auth/prefs/time-zone'))?.status).toBe(200);

    const again = createSession({
      apiBase: service.url,
      storage: createMemoryStorage(),
      retry: null,
      native: session.native,
    });
    await again.refresh();
    expect(again.state.displayName).toBe('Ada Lovelace');
    expect(again.lastAnswerListedWorkspaces()).toBe(true);

    expect(await session.removeAvatar()).toBe(true);
    expect(session.state.avatarUrl).toBeNull();
  });

  it('keeps the answered lists of favourites and work mounts on the device', async () => {
    const storage = createMemoryStorage();
    const { session } = await desktopDevice(storage);
    await signUp(session);
    await session.saveFavorites([{ kind: 'area', id: 'a9' }]);
    await session.saveWorkMounts(['c9']);
    await session.refresh();
    const userId = session.state.userId as string;
    expect(JSON.parse(storage.getItem('cvn.favorites.v1:' + userId) ?? '')).toEqual([
      { kind: 'area', id: 'a9' },
    ]);
    expect(JSON.parse(storage.getItem('cvn.workMounts.v1:' + userId) ?? '')).toEqual(['c9']);
  });

  it('after a CSRF rotation a write answers false', async () => {
    const { session } = await desktopDevice();
    const email = await signUp(session);
    await service.rotateCsrf(email);
    expect(await session.updateProfile({ fullName: 'Stale' })).toBe(false);
    await session.refresh();
    expect(await session.updateProfile({ fullName: 'Fresh' })).toBe(true);
  });
});

/** Node's fetch keeps no cookies: this one keeps the session cookie the service sets. */
function cookieFetch(): FetchFunction {
  const jar = new Map<string, string>();
  return async (input, init) => {
    const headers = new Headers(init?.headers);
    if (jar.size > 0) headers.set('Cookie', [...jar].map(([name, value]) => `${name}=${value}`).join('; '));
    const response = await fetch(input, { ...init, headers });
    for (const line of response.headers.getSetCookie()) {
      const [pair] = line.split(';');
      const at = pair?.indexOf('=') ?? -1;
      if (pair && at > 0) {
        const value = pair.slice(at + 1);
        if (value === '') jar.delete(pair.slice(0, at));
        else jar.set(pair.slice(0, at), value);
      }
    }
    return response;
  };
}

describe('the browser path against the service', () => {
  it('signs in with the cookie session and writes with the CSRF header', async () => {
    const session = createSession({
      apiBase: service.url,
      storage: createMemoryStorage(),
      retry: null,
      fetch: cookieFetch(),
    });
    await signUp(session);
    expect(session.native.hasNativeSession()).toBe(false);
    await session.refresh();
    expect(session.state.status).toBe('authenticated');
    expect(await session.updateProfile({ fullName: 'Cookie Person' })).toBe(true);
    expect(await session.saveFavorites([{ kind: 'shared', id: 'w1' }])).toBe(true);
    await session.signOut();
    await session.refresh();
    expect(session.state).toMatchObject({ status: 'anonymous', confirmed: true });
  });
});
