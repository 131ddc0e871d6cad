// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { useI18n } from '@i18n';
import { useSession } from '../session/session';
import type { Workspace } from '../session/sessionState';
import JoinScreen from './JoinScreen.vue';

const { t } = useI18n();
const session = useSession();

const shared: Workspace = { id: 'w:trip', name: 'Trip', kind: 'shared', role: 'member' };
const company: Workspace = { id: 'w-co', name: '', kind: 'company', role: 'member' };

async function mount(status: 'unknown' | 'anonymous' | 'authenticated') {
  session.state.status = status;
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/join/tok-1');
  render(JoinScreen, { props: { token: 'tok-1' }, global: { plugins: [router] } });
  return router;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  Object.assign(session.state, { status: 'unknown', userId: null });
});

describe('JoinScreen', () => {
  it('joins at once when signed in, shows joining until the answer, and opens a shared list without a switch', async () => {
    const answer = deferred<Workspace | null>();
    const join = vi.spyOn(session, 'joinWorkspace').mockReturnValue(answer.promise);
    const switchTo = vi.spyOn(session, 'switchWorkspace').mockResolvedValue(true);
    const router = await mount('authenticated');
    expect(join).toHaveBeenCalledWith('tok-1');
    expect(screen.getByText(t('join.joining'))).toBeTruthy();
    answer.resolve(shared);
    await screen.findByText(t('join.joinedTitle', { name: 'Trip' }));
    await fireEvent.click(screen.getByRole('button', { name: t('join.open') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/shared/w%3Atrip'));
    expect(switchTo).not.toHaveBeenCalled();
  });

  it('a joined company workspace without a name switches to it, then goes home, whatever the switch answers', async () => {
    vi.spyOn(session, 'joinWorkspace').mockResolvedValue(company);
    const switchTo = vi.spyOn(session, 'switchWorkspace').mockResolvedValue(false);
    const router = await mount('authenticated');
    await screen.findByText(t('join.joinedTitle', { name: '' }));
    await fireEvent.click(screen.getByRole('button', { name: t('join.open') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/'));
    expect(switchTo).toHaveBeenCalledWith('w-co');
  });

  it('waits while the session is unknown, asks for sign-in when anonymous, and joins once signed in', async () => {
    const join = vi.spyOn(session, 'joinWorkspace').mockResolvedValue(shared);
    await mount('unknown');
    expect(screen.getByText(t('join.joining'))).toBeTruthy();
    expect(join).not.toHaveBeenCalled();
    session.state.status = 'anonymous';
    await screen.findByText(t('join.signInFirst'));
    expect(screen.getByRole('textbox')).toBeTruthy();
    session.state.status = 'authenticated';
    await screen.findByText(t('join.joinedTitle', { name: 'Trip' }));
    expect(join).toHaveBeenCalledTimes(1);
  });

  it('a refused link fails, is tried again only after the status comes back, and a joined one never twice', async () => {
    const join = vi.spyOn(session, 'joinWorkspace').mockResolvedValueOnce(null).mockResolvedValue(shared);
    const router = await mount('authenticated');
    await screen.findByText(t('join.failedTitle'));
    expect(screen.getByText(t('join.failedBody'))).toBeTruthy();
    session.state.status = 'anonymous';
    await screen.findByText(t('join.signInFirst'));
    session.state.status = 'authenticated';
    await screen.findByText(t('join.joinedTitle', { name: 'Trip' }));
    session.state.status = 'anonymous';
    await screen.findByText(t('join.signInFirst'));
    session.state.status = 'authenticated';
    await screen.findByText(t('join.joinedTitle', { name: 'Trip' }));
    expect(join).toHaveBeenCalledTimes(2);
    expect(router.currentRoute.value.path).toBe('/join/tok-1');
  });

  it('the home button of a failed join goes to the start', async () => {
    vi.spyOn(session, 'joinWorkspace').mockResolvedValue(null);
    const router = await mount('authenticated');
    await fireEvent.click(await screen.findByRole('button', { name: t('join.home') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/'));
  });
});
