import '../../../assets/styles/global.css';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { nextTick } from 'vue';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { useSession } from '@sync';
import SettingsProfile from './SettingsProfile.vue';

const { t } = useI18n();
const session = useSession();
const toasts = useToast().toasts;

function signIn(displayName: string | null, email: string | null, avatarUrl: string | null = null) {
  Object.assign(session.state, { status: 'authenticated', userId: 'u1', displayName, email, avatarUrl });
}

beforeEach(() => toasts.splice(0, toasts.length));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  Object.assign(session.state, {
    status: 'anonymous',
    userId: null,
    displayName: null,
    email: null,
    avatarUrl: null,
  });
});

const nameField = () => screen.getByTestId('account-name') as HTMLInputElement;
const lastToast = () => toasts.at(-1)?.message;

describe('SettingsProfile', () => {
  it('shows nothing while signed out', () => {
    render(SettingsProfile);
    expect(screen.queryByTestId('account-identity')).toBeNull();
  });

  it('takes an e-mail as the name for no name: empty field, the address as heading, its initials', () => {
    signIn('ivan.petrov@mail.example', 'ivan.petrov@mail.example');
    render(SettingsProfile);
    expect(nameField().value).toBe('');
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('ivan.petrov@mail.example');
    expect(screen.getByTestId('account-identity').textContent).toContain('IP');
    expect(screen.getAllByText('ivan.petrov@mail.example')).toHaveLength(1);
    expect(screen.getByRole('button', { name: t('settings.avatarUpload') })).toBeTruthy();
  });

  it('saves a changed name on leaving the field and says so', async () => {
    signIn('Anna Petrova', 'anna@x.example');
    const update = vi.spyOn(session, 'updateProfile').mockResolvedValue(true);
    render(SettingsProfile);
    expect(screen.getByTestId('account-identity').textContent).toContain('AP');
    await userEvent.clear(nameField());
    await userEvent.type(nameField(), 'Anna Ivanova{Enter}');
    await waitFor(() => expect(update).toHaveBeenCalledWith({ fullName: 'Anna Ivanova' }));
    await waitFor(() => expect(lastToast()).toBe(t('settings.profileSaved')));
  });

  it('sends null for a cleared name and keeps the draft when the save fails', async () => {
    signIn('Anna Petrova', 'anna@x.example');
    const update = vi.spyOn(session, 'updateProfile').mockResolvedValue(false);
    render(SettingsProfile);
    await userEvent.clear(nameField());
    nameField().blur();
    await waitFor(() => expect(update).toHaveBeenCalledWith({ fullName: null }));
    await waitFor(() => expect(lastToast()).toBe(t('settings.profileSaveError')));
    expect(nameField().value).toBe('');
  });

  it('puts the stored name back on Escape and sends nothing', async () => {
    signIn('Anna Petrova', 'anna@x.example');
    const update = vi.spyOn(session, 'updateProfile');
    render(SettingsProfile);
    await userEvent.type(nameField(), ' Maria');
    await userEvent.keyboard('{Escape}');
    expect(nameField().value).toBe('Anna Petrova');
    expect(document.activeElement).not.toBe(nameField());
    expect(update).not.toHaveBeenCalled();
  });

  it('never replaces the draft from the store while the field has the focus', async () => {
    signIn('Anna Petrova', 'anna@x.example');
    render(SettingsProfile);
    await userEvent.clear(nameField());
    await userEvent.type(nameField(), 'Typed');
    session.state.displayName = 'Refreshed Name';
    await nextTick();
    expect(nameField().value).toBe('Typed');
    vi.spyOn(session, 'updateProfile').mockResolvedValue(false);
    nameField().blur();
    await nextTick();
    session.state.displayName = 'Later Name';
    await waitFor(() => expect(nameField().value).toBe('Later Name'));
  });

  it('uploads a reduced photo, and reports a photo it cannot reduce', async () => {
    signIn('Anna Petrova', 'anna@x.example');
    const upload = vi.spyOn(session, 'uploadAvatar').mockResolvedValue(true);
    render(SettingsProfile);
    const canvas = new OffscreenCanvas(40, 30);
    canvas.getContext('2d')!.fillRect(0, 0, 40, 30);
    const photo = new File([await canvas.convertToBlob({ type: 'image/png' })], 'me.png', {
      type: 'image/png',
    });
    const picker = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    expect(picker.accept).toBe('image/png,image/jpeg,image/webp');
    await userEvent.upload(picker, photo);
    await waitFor(() => expect(lastToast()).toBe(t('settings.avatarSaved')));
    expect(upload.mock.calls[0]![0].type).toBe('image/jpeg');
    expect(picker.value).toBe('');
    await userEvent.upload(picker, new File(['x'], 'notes.txt', { type: 'text/plain' }));
    await waitFor(() => expect(lastToast()).toBe(t('settings.avatarSaveError')));
    expect(upload).toHaveBeenCalledTimes(1);
  });

  it('removes a photo and links the account service profile', async () => {
    signIn('Anna Petrova', 'anna@x.example', 'https://img.example/a.jpg');
    session.state.accountsProfileUrl = 'https://accounts.example/profile';
    const remove = vi.spyOn(session, 'removeAvatar').mockResolvedValue(true);
    render(SettingsProfile);
    expect(screen.getByRole('button', { name: t('settings.avatarChange') })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: t('settings.avatarRemove') }));
    await waitFor(() => expect(lastToast()).toBe(t('settings.avatarRemoved')));
    expect(remove).toHaveBeenCalledTimes(1);
    const link = screen.getByRole('link', { name: t('settings.profileOpenAccounts') });
    expect(link.getAttribute('href')).toBe('https://accounts.example/profile');
    session.state.accountsProfileUrl = null;
  });
});
