/** A desktop device signed in by code against the local service, for service tests. */
import { accountKeyFor } from '@core';
import { createMemoryStorage } from '@core/testing';
import { createSession } from '../session/session';
import { createTestDesktop } from './desktopPlatform';
import type { LocalService } from './localService';

/**
 * Signs the address in; a new address gives its consent, country and birth date. `pageKey` is the
 * account of the database the device's page runs on: the one it signed in to.
 */
export async function signedInDevice(service: LocalService, email: string) {
  const storage = createMemoryStorage();
  const desktop = await createTestDesktop();
  const session = createSession({ apiBase: service.url, storage, retry: null });
  await session.native.initNativeSession(desktop.platform);
  if (!(await session.requestCode(email))) throw new Error(`no code sent to ${email}`);
  const codes = await service.mailCodes(email);
  const code = codes[codes.length - 1] as string;
  if (!(await session.verifyCode(email, code))) {
    const consent = session.consentRequired.value;
    const signedIn = await session.verifyCode(email, code, {
      consentVersion: consent?.consentVersion,
      country: 'DE',
      birthDate: '1990-05-17',
    });
    if (!signedIn) throw new Error(`${email} could not sign in`);
  }
  return { session, storage, pageKey: accountKeyFor(session.state.userId, session.state.workspaceId) };
}
