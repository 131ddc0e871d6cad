// @vitest-environment happy-dom
import { useI18n } from '@i18n';
import { cleanup, fireEvent, render, screen } from '@testing-library/vue';
import { afterEach, describe, expect, it, vi } from 'vitest';
import SyncNotice from './SyncNotice.vue';
import { SYNC_RETRY_EVENT } from './syncDriver';
import { createSyncStatus, type SyncPhase } from './syncStatus';

afterEach(cleanup);
const { t } = useI18n();

function statusOf(phase: SyncPhase, error: string | null) {
  return Object.assign(createSyncStatus(), { phase, error });
}

describe('SyncNotice', () => {
  it.each([
    ['offline', 'offline', 'fetch failed', 'usability.syncPending', 'usability.syncRetry'],
    ['an error', 'error', 'sync push failed: 413', 'usability.syncError', 'usability.syncRetry'],
    ['unauthorized', 'error', 'unauthorized', 'usability.syncError', 'usability.syncRetry'],
    [
      'an outdated client',
      'error',
      'update_required',
      'usability.syncUpdateRequired',
      'usability.syncUpdate',
    ],
  ] as const)('shows %s with its one button', (_name, phase, error, text, button) => {
    render(SyncNotice, { props: { status: statusOf(phase, error), selfUpdate: false } });
    const notice = screen.getByRole('status');
    expect(notice.textContent).toContain(t(text));
    expect(screen.getAllByRole('button')).toHaveLength(1);
    expect(screen.getByRole('button', { name: t(button) })).toBeTruthy();
  });

  it.each([
    ['disabled', null, false],
    ['syncing', null, false],
    ['idle', null, false],
    ['error', 'update_required', true],
  ] as const)('stays hidden in phase %s (%s) where self-update is %s', (phase, error, selfUpdate) => {
    render(SyncNotice, { props: { status: statusOf(phase, error), selfUpdate } });
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('follows the status as it changes', async () => {
    const status = statusOf('idle', null);
    render(SyncNotice, { props: { status, selfUpdate: false } });
    expect(screen.queryByRole('status')).toBeNull();
    status.phase = 'offline';
    status.error = 'fetch failed';
    expect(await screen.findByRole('status')).toBeTruthy();
  });

  it('the retry button asks the driver to sync now', async () => {
    const retried = vi.fn();
    window.addEventListener(SYNC_RETRY_EVENT, retried);
    render(SyncNotice, { props: { status: statusOf('offline', 'down'), selfUpdate: false } });
    await fireEvent.click(screen.getByRole('button', { name: t('usability.syncRetry') }));
    expect(retried).toHaveBeenCalledTimes(1);
    window.removeEventListener(SYNC_RETRY_EVENT, retried);
  });

  it('the update button reloads the page', async () => {
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload });
    render(SyncNotice, { props: { status: statusOf('error', 'update_required'), selfUpdate: false } });
    await fireEvent.click(screen.getByRole('button', { name: t('usability.syncUpdate') }));
    expect(reload).toHaveBeenCalledTimes(1);
    vi.restoreAllMocks();
  });
});
