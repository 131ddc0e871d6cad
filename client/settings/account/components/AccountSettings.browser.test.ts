import '../../../assets/styles/global.css';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { useSession, useSyncStatus } from '@sync';
import AccountSettings from './AccountSettings.vue';

const { t } = useI18n();
const session = useSession();
const sync = useSyncStatus();

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  Object.assign(session.state, { status: 'anonymous', userId: null, email: null, accountClosureUrl: null });
  Object.assign(sync, { phase: 'disabled', lastSyncedAt: null });
});

describe('AccountSettings', () => {
  it('shows the sync line, signs out through the session and clears the mark however it ends', async () => {
    Object.assign(session.state, { status: 'authenticated', userId: 'u1', email: 'a@x.example' });
    Object.assign(sync, { phase: 'idle', lastSyncedAt: Date.now() - 120_000 });
    vi.spyOn(session, 'refresh').mockResolvedValue();
    let finish: () => void = () => undefined;
    const signOut = vi
      .spyOn(session, 'signOut')
      .mockImplementation(() => new Promise<void>((done) => (finish = done)));
    render(AccountSettings);
    expect(screen.getByText(t('account.syncedAt', { time: t('account.minutesAgo', { n: 2 }) }))).toBeTruthy();
    sync.phase = 'syncing';
    await waitFor(() => expect(screen.getByText(t('account.syncing'))).toBeTruthy());
    const button = screen.getByTestId('account-sign-out') as HTMLButtonElement;
    await userEvent.click(button);
    expect(signOut).toHaveBeenCalledTimes(1);
    expect(button.disabled).toBe(true);
    finish();
    await waitFor(() => expect(button.disabled).toBe(false));
  });

  it('opens the closure page through the platform when there is one', async () => {
    Object.assign(session.state, {
      status: 'authenticated',
      userId: 'u1',
      accountClosureUrl: 'https://accounts.example/close',
    });
    vi.spyOn(session, 'refresh').mockResolvedValue();
    const { usePlatform } = await import('@core');
    const open = vi.spyOn(usePlatform().links, 'openExternal').mockResolvedValue();
    render(AccountSettings);
    expect(screen.getByText(t('account.closeDescription'))).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: t('account.closeAccount') }));
    expect(open).toHaveBeenCalledWith('https://accounts.example/close');
  });

  it('asks the session to refresh and offers the sign-in panel while signed out', async () => {
    const refresh = vi.spyOn(session, 'refresh').mockResolvedValue();
    render(AccountSettings);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('account-sign-out')).toBeNull();
    expect(screen.getByRole('textbox')).toBeTruthy();
  });
});
