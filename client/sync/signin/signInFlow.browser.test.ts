import '../../assets/styles/global.css';
import { ACCOUNT_STORAGE_KEY, personalWorkspaceId } from '@core';
import { createMemoryStorage } from '@core/testing';
import { useI18n } from '@i18n';
import { cleanup, configure, render, screen, waitFor } from '@testing-library/vue';
import { afterEach, describe, expect, inject, it, vi } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { shallowRef } from 'vue';
import { useAccountSwitch } from '../accountSwitch';
import { createSession, type Session } from '../session/session';
import { createTestDesktop } from '../testing/desktopPlatform';
import SignInPanel from './SignInPanel.vue';
import { SIGN_IN_DEPENDENCIES } from './signInDependencies';

// Step changes animate and the machine may be busy: give the waits for them room.
configure({ asyncUtilTimeout: 5_000 });

const { url } = inject('quomaService');
const { t } = useI18n();
let counter = 0;
// Three steps of typing and two round trips to the service, then the switch.
const SIGN_UP_TIMEOUT_MS = 60_000;

afterEach(() => cleanup());

async function mailedCodes(email: string): Promise<string[]> {
  const mail = (await commands.quomaControl(url, 'GET', '/__test/mail', { email })) as {
    messages: Array<{ code: string }>;
  };
  return mail.messages.map((message) => message.code);
}

/** The panel over a desktop session whose token goes to the fake host's credential store. */
async function desktopPanel() {
  const desktop = await createTestDesktop();
  const storage = createMemoryStorage();
  const session = createSession({ apiBase: url, storage, retry: null });
  await session.native.initNativeSession(desktop.platform);
  render(SignInPanel, {
    props: { entry: true },
    global: { stubs: { transition: false }, provide: { [SIGN_IN_DEPENDENCIES as symbol]: { session } } },
  });
  return { desktop, storage, session };
}

async function enterCode(code: string) {
  const box = await screen.findByRole('textbox', { name: `${t('account.code')} 1` });
  await waitFor(() => expect(document.activeElement).toBe(box));
  await userEvent.keyboard(code);
}

async function requestCodeFor(email: string): Promise<string> {
  await userEvent.fill(screen.getByRole('textbox', { name: t('account.email') }), email);
  await userEvent.keyboard('{Enter}');
  let codes: string[] = [];
  await vi.waitFor(
    async () => {
      codes = await mailedCodes(email);
      expect(codes.length).toBeGreaterThan(0);
    },
    { timeout: 10_000 },
  );
  return codes[codes.length - 1] ?? '';
}

const freshEmail = () => `panel${++counter}.${Date.now()}@example.test`;

function recordSwitch(session: Session, storage: Storage) {
  const steps: string[] = [];
  session.onBeforeSignOut(() => void steps.push('hook'));
  const reload = vi.fn(() => void steps.push(`reload ${storage.getItem(ACCOUNT_STORAGE_KEY)}`));
  // The reload here only records itself: the page the panels of the next cases draw on goes on, so
  // the switch tells a flag of its own that it runs.
  const stop = useAccountSwitch(reload, {
    session,
    storage,
    events: null,
    pageKey: () => 'anon',
    switching: shallowRef(false),
    finishPendingSync: async () => {
      steps.push('final sync');
      return true;
    },
  });
  return { steps, reload, stop };
}

describe('signing in through the panel against the service', () => {
  it(
    'signs a new address up with consent, country and birth date, then switches once',
    async () => {
      const { session, storage, desktop } = await desktopPanel();
      const email = freshEmail();
      await enterCode(await requestCodeFor(email));
      const country = await screen.findByRole('combobox', { name: t('account.country') });
      await userEvent.selectOptions(country, 'DE');
      await userEvent.fill(screen.getByRole('textbox', { name: t('account.birthDay') }), '17');
      await userEvent.selectOptions(screen.getByRole('combobox', { name: t('account.birthMonth') }), '5');
      await userEvent.fill(screen.getByRole('textbox', { name: t('account.birthYear') }), '1990');
      await userEvent.click(screen.getByRole('checkbox'));
      const { steps, reload, stop } = recordSwitch(session, storage);
      await userEvent.click(screen.getByRole('button', { name: t('account.createAccount') }));
      await waitFor(() => expect(session.state.status).toBe('authenticated'));
      expect(session.state.email).toBe(email);
      expect([...desktop.host.credentials.values()][0]).toMatch(/"token":"qms1_/u);
      await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1), { timeout: 10_000 });
      const key = `w:${personalWorkspaceId(session.state.userId ?? '')}`;
      expect(session.state.workspaceId).toBe(personalWorkspaceId(session.state.userId ?? ''));
      expect(steps).toEqual(['hook', 'final sync', `reload ${key}`]);
      stop();
    },
    SIGN_UP_TIMEOUT_MS,
  );

  it('signs an existing address in with one code', async () => {
    const email = freshEmail();
    await commands.quomaControl(url, 'POST', '/__test/users', { email });
    const { session } = await desktopPanel();
    await enterCode(await requestCodeFor(email));
    await waitFor(() => expect(session.state.status).toBe('authenticated'));
    expect(screen.queryByRole('combobox', { name: t('account.country') })).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says a wrong code did not work', async () => {
    const email = freshEmail();
    await commands.quomaControl(url, 'POST', '/__test/users', { email });
    const { session } = await desktopPanel();
    const code = await requestCodeFor(email);
    await enterCode(code === '000000' ? '111111' : '000000');
    expect((await screen.findByRole('alert')).textContent).toBe(t('account.verifyFailed'));
    expect(session.state.status).not.toBe('authenticated');
  });
});
