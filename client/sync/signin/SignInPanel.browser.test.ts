import '../../assets/styles/global.css';
import { createMemoryStorage } from '@core/testing';
import { createAppearance } from '@shell';
import { useI18n } from '@i18n';
import { cleanup, configure, render, screen, waitFor } from '@testing-library/vue';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { commands, page, userEvent } from 'vitest/browser';
import { shallowRef } from 'vue';
import type { ConsentRequest, VerifyError, VerifyExtra } from '../session/session';
import type { PageTimers } from '../gate/timers';
import SignInPanel from './SignInPanel.vue';
import { SIGN_IN_DEPENDENCIES, type SignInSession } from './signInDependencies';

// Step changes animate and the machine may be busy: give the waits for them room.
configure({ asyncUtilTimeout: 5_000 });

const { t, setLocale } = useI18n();
const appearance = createAppearance({
  storage: () => createMemoryStorage(),
  syncSystemBars: async () => undefined,
});
beforeAll(() => appearance());

afterEach(async () => {
  cleanup();
  setLocale('ru');
  await commands.emulateReducedMotion(false);
});

const CONSENT: ConsentRequest = { consentUrl: 'https://site.example/consent', consentVersion: 'v3' };

function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

/** A session whose answers the test scripts, with the outcome values the real one sets. */
function stubSession() {
  const consentRequired = shallowRef<ConsentRequest | null>(null);
  const verifyError = shallowRef<VerifyError | null>(null);
  const minimumAge = shallowRef<number | null>(null);
  type Verdict = true | 'consent' | VerifyError | { error: VerifyError; minimumAge?: number | null };
  const verdicts: Verdict[] = [];
  const session: SignInSession = {
    consentRequired,
    verifyError,
    minimumAge,
    requestCode: vi.fn(async (_email: string) => true),
    verifyCode: vi.fn(async (_email: string, _code: string, _extra?: VerifyExtra) => {
      verifyError.value = null;
      minimumAge.value = null;
      const verdict = verdicts.shift() ?? 'code';
      if (verdict === true) {
        consentRequired.value = null;
        return true;
      }
      if (verdict === 'consent') {
        consentRequired.value = CONSENT;
        return false;
      }
      const failure = typeof verdict === 'string' ? { error: verdict } : verdict;
      if (failure.error === 'storage') consentRequired.value = null;
      verifyError.value = failure.error;
      minimumAge.value = failure.minimumAge ?? null;
      return false;
    }),
  };
  return { session, verdicts };
}

function manualTimers() {
  const pending = new Set<() => void>();
  const timers: PageTimers = {
    set: (run) => {
      pending.add(run);
      return run;
    },
    clear: (handle) => pending.delete(handle as () => void),
  };
  const second = () => {
    const due = [...pending];
    pending.clear();
    due.forEach((run) => run());
  };
  return { timers, second, pending };
}

function renderPanel(entry = true, switching = shallowRef(false)) {
  const { session, verdicts } = stubSession();
  const clock = manualTimers();
  const view = render(SignInPanel, {
    props: { entry },
    global: {
      stubs: { transition: false },
      provide: { [SIGN_IN_DEPENDENCIES as symbol]: { session, timers: clock.timers, switching } },
    },
  });
  return { session, verdicts, clock, view, switching };
}

const emailField = () => screen.getByRole('textbox', { name: t('account.email') });
const box = (n: number) =>
  screen.getByRole('textbox', { name: `${t('account.code')} ${n}` }) as HTMLInputElement;
const boxes = () => [1, 2, 3, 4, 5, 6].map(box);

async function reachCodeStep(parts: ReturnType<typeof renderPanel>, address = 'ada@example.com') {
  await userEvent.fill(emailField(), address);
  await userEvent.keyboard('{Enter}');
  await waitFor(() => expect(document.activeElement).toBe(box(1)));
}

async function paste(text: string) {
  const data = new DataTransfer();
  data.setData('text', text);
  document.activeElement!.dispatchEvent(
    new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
  );
}

describe.each(['ru', 'en'] as const)('SignInPanel in %s', (locale) => {
  it('sends the trimmed address on Enter and moves to the code step', async () => {
    setLocale(locale);
    const parts = renderPanel();
    expect(screen.getByRole('heading', { level: 1, name: t('account.entryHeading') })).toBeTruthy();
    await waitFor(() => expect(document.activeElement).toBe(emailField()));
    await reachCodeStep(parts, '  ada@example.com ');
    expect(parts.session.requestCode).toHaveBeenCalledWith('ada@example.com');
    expect(screen.getByRole('heading', { name: t('account.codeTitle') })).toBeTruthy();
    expect(screen.getByText(t('account.codeSubtitle', { email: 'ada@example.com' }))).toBeTruthy();
    const group = screen.getByRole('group', { name: t('account.code') });
    expect(group.querySelectorAll('input')).toHaveLength(6);
    for (const input of boxes()) {
      expect(input.getAttribute('inputmode')).toBe('numeric');
      expect(input.getAttribute('autocomplete')).toBe('one-time-code');
      expect(input.maxLength).toBe(1);
    }
  });

  it('refuses an invalid address, focuses the field and clears the error on typing', async () => {
    setLocale(locale);
    const parts = renderPanel();
    await userEvent.fill(emailField(), 'ada@example');
    await userEvent.click(screen.getByRole('button', { name: t('account.continue') }));
    expect(screen.getByRole('alert').textContent).toBe(t('account.emailInvalid'));
    expect(document.activeElement).toBe(emailField());
    expect(emailField().getAttribute('aria-describedby')).toBe(screen.getByRole('alert').id);
    expect(parts.session.requestCode).not.toHaveBeenCalled();
    await userEvent.type(emailField(), '.org');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('ignores a second submit while the code is being sent and says so on the button', async () => {
    setLocale(locale);
    const parts = renderPanel();
    const answer = deferred<boolean>();
    vi.mocked(parts.session.requestCode).mockReturnValueOnce(answer.promise);
    await userEvent.fill(emailField(), 'ada@example.com');
    await userEvent.keyboard('{Enter}');
    const button = await screen.findByRole('button', { name: t('account.sending') });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    emailField().closest('form')!.requestSubmit();
    expect(parts.session.requestCode).toHaveBeenCalledTimes(1);
    answer.resolve(false);
    expect((await screen.findByRole('alert')).textContent).toBe(t('account.requestFailed'));
    expect(emailField()).toBeTruthy();
  });
});

describe('while the page moves onto another account', () => {
  // The switch ends in a reload: an address or a code taken now would be lost with the page, and a
  // code verified by a page that is going away signs nobody in.
  it('takes no address until the switch has failed', async () => {
    const parts = renderPanel(true, shallowRef(true));
    const field = emailField() as HTMLInputElement;
    expect(field.disabled).toBe(true);
    expect((screen.getByRole('button', { name: t('account.continue') }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    field.value = 'ada@example.com';
    field.dispatchEvent(new Event('input'));
    field.closest('form')!.requestSubmit();
    await Promise.resolve();
    expect(parts.session.requestCode).not.toHaveBeenCalled();

    parts.switching.value = false;
    await waitFor(() => expect(field.disabled).toBe(false));
    await reachCodeStep(parts);
    expect(parts.session.requestCode).toHaveBeenCalledWith('ada@example.com');
  });

  it('verifies no code once a switch has started', async () => {
    const parts = renderPanel();
    await reachCodeStep(parts);
    parts.switching.value = true;
    await waitFor(() => expect(box(1).disabled).toBe(true));
    await paste('123456');
    await Promise.resolve();
    expect(parts.session.verifyCode).not.toHaveBeenCalled();
    for (const input of boxes()) expect(input.disabled).toBe(true);
  });
});

describe('the code boxes', () => {
  it('move on with each digit, drop other characters, go back on Backspace and stop at the ends', async () => {
    const parts = renderPanel();
    await reachCodeStep(parts);
    await userEvent.keyboard('a');
    expect(box(1).value).toBe('');
    expect(document.activeElement).toBe(box(1));
    await userEvent.keyboard('4');
    expect(document.activeElement).toBe(box(2));
    await userEvent.keyboard('{Backspace}');
    expect(document.activeElement).toBe(box(1));
    await userEvent.keyboard('{ArrowLeft}');
    expect(document.activeElement).toBe(box(1));
    box(6).focus();
    await userEvent.keyboard('{ArrowRight}');
    expect(document.activeElement).toBe(box(6));
    await userEvent.keyboard('{ArrowLeft}');
    expect(document.activeElement).toBe(box(5));
    expect(parts.session.verifyCode).not.toHaveBeenCalled();
  });

  it('verifies at once when six digits are pasted among other characters', async () => {
    const parts = renderPanel();
    parts.verdicts.push(true);
    await reachCodeStep(parts);
    await paste('code 12 34 56');
    expect(boxes().map((input) => input.value)).toEqual(['1', '2', '3', '4', '5', '6']);
    await waitFor(() => expect(parts.session.verifyCode).toHaveBeenCalledWith('ada@example.com', '123456'));
  });

  it('fills two boxes from a short paste and ignores one without digits', async () => {
    const parts = renderPanel();
    await reachCodeStep(parts);
    await paste('12');
    expect(boxes().map((input) => input.value)).toEqual(['1', '2', '', '', '', '']);
    expect(document.activeElement).toBe(box(3));
    await paste('no digits');
    expect(boxes().map((input) => input.value)).toEqual(['1', '2', '', '', '', '']);
    expect(parts.session.verifyCode).not.toHaveBeenCalled();
  });

  it.each([
    ['storage', 'account.secureSessionFailed'],
    ['service', 'account.nativeServiceUnavailable'],
    ['code', 'account.verifyFailed'],
  ] as const)('shows a %s refusal, clears the boxes and focuses the first', async (verdict, key) => {
    const parts = renderPanel();
    parts.verdicts.push(verdict);
    await reachCodeStep(parts);
    await paste('654321');
    expect((await screen.findByRole('alert')).textContent).toBe(t(key));
    await waitFor(() => expect(document.activeElement).toBe(box(1)));
    expect(boxes().map((input) => input.value)).toEqual(['', '', '', '', '', '']);
    for (const input of boxes()) expect(input.getAttribute('aria-invalid')).toBe('true');
  });

  it('refuses a new code for 60 s and keeps the wait after a failed resend', async () => {
    const parts = renderPanel();
    await reachCodeStep(parts);
    const waiting = screen.getByRole('button', { name: t('account.resendIn', { n: 60 }) });
    expect((waiting as HTMLButtonElement).disabled).toBe(true);
    for (let second = 0; second < 59; second += 1) parts.clock.second();
    await screen.findByRole('button', { name: t('account.resendIn', { n: 1 }) });
    parts.clock.second();
    const resend = await screen.findByRole('button', { name: t('account.resend') });
    expect(parts.clock.pending.size).toBe(0);
    vi.mocked(parts.session.requestCode).mockResolvedValueOnce(false);
    await userEvent.click(resend);
    expect((await screen.findByRole('alert')).textContent).toBe(t('account.requestFailed'));
    expect(screen.getByRole('button', { name: t('account.resend') })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: t('account.resend') }));
    await screen.findByRole('button', { name: t('account.resendIn', { n: 60 }) });
    expect(parts.session.requestCode).toHaveBeenCalledTimes(3);
  });
});

describe.each(['ru', 'en'] as const)('the new-account step in %s', (locale) => {
  async function reachAccountStep(parts: ReturnType<typeof renderPanel>) {
    parts.verdicts.push('consent');
    await reachCodeStep(parts);
    await paste('111111');
    await waitFor(() =>
      expect(document.activeElement).toBe(screen.getByRole('combobox', { name: t('account.country') })),
    );
  }

  const create = () => screen.getByRole('button', { name: t('account.createAccount') }) as HTMLButtonElement;

  async function fillForm(country: string | null, day: string, month: string, year: string) {
    if (country !== null)
      await userEvent.selectOptions(screen.getByRole('combobox', { name: t('account.country') }), country);
    await userEvent.fill(screen.getByRole('textbox', { name: t('account.birthDay') }), day);
    if (month !== '')
      await userEvent.selectOptions(screen.getByRole('combobox', { name: t('account.birthMonth') }), month);
    await userEvent.fill(screen.getByRole('textbox', { name: t('account.birthYear') }), year);
  }

  it('enables the button only with a country, a valid date and the ticked box', async () => {
    setLocale(locale);
    const parts = renderPanel();
    await reachAccountStep(parts);
    const countrySelect = screen.getByRole('combobox', { name: t('account.country') }) as HTMLSelectElement;
    expect(countrySelect.value).toBe(locale === 'ru' ? 'RU' : '');
    expect(countrySelect.options[0]?.disabled).toBe(true);
    expect(countrySelect.options[1]?.value).toBe(locale === 'ru' ? 'RU' : 'AF');
    await fillForm(locale === 'ru' ? null : 'DE', '29', '2', '2023');
    const consent = screen.getByRole('checkbox');
    await userEvent.click(consent);
    expect(create().disabled).toBe(true);
    await userEvent.fill(screen.getByRole('textbox', { name: t('account.birthYear') }), '2024');
    expect(create().disabled).toBe(false);
    await userEvent.click(consent);
    expect(create().disabled).toBe(true);
    await userEvent.click(consent);
    parts.verdicts.push(true);
    await userEvent.click(create());
    expect(parts.session.verifyCode).toHaveBeenLastCalledWith('ada@example.com', '111111', {
      consentVersion: 'v3',
      country: locale === 'ru' ? 'RU' : 'DE',
      birthDate: '2024-02-29',
    });
  });

  it('does not tick the box when the consent link is followed', async () => {
    setLocale(locale);
    const parts = renderPanel();
    await reachAccountStep(parts);
    const link = screen.getByRole('link', { name: t('account.consentLink') });
    expect(link.getAttribute('href')).toBe(CONSENT.consentUrl);
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    const stopNavigation = (event: Event) => event.preventDefault();
    link.addEventListener('click', stopNavigation);
    await userEvent.click(link);
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(false);
    for (const key of ['account.termsNoteTerms', 'account.termsNotePrivacy'] as const) {
      const note = screen.getByRole('link', { name: t(key) });
      expect(note.getAttribute('href')).toMatch(/\/legal\/(terms-of-use|privacy-policy)$/u);
      expect(note.getAttribute('rel')).toBe('noopener noreferrer');
    }
  });

  it.each([
    [{ error: 'age' as const }, () => t('account.ageBelowMinimum', { age: 14 })],
    [{ error: 'age' as const, minimumAge: 16 }, () => t('account.ageBelowMinimum', { age: 16 })],
    [{ error: 'birthDate' as const }, () => t('account.birthDateInvalid')],
  ])('shows the refusal %j and stays', async (verdict, text) => {
    setLocale(locale);
    const parts = renderPanel();
    await reachAccountStep(parts);
    await fillForm('FR', '1', '1', '2020');
    await userEvent.click(screen.getByRole('checkbox'));
    parts.verdicts.push(verdict);
    await userEvent.click(create());
    expect((await screen.findByRole('alert')).textContent).toBe(text());
    expect(screen.getByRole('heading', { name: t('account.newAccountTitle') })).toBeTruthy();
  });

  it('shows the code step with its error after a storage failure', async () => {
    setLocale(locale);
    const parts = renderPanel();
    await reachAccountStep(parts);
    await fillForm('FR', '1', '1', '1990');
    await userEvent.click(screen.getByRole('checkbox'));
    parts.verdicts.push('storage');
    await userEvent.click(create());
    await screen.findByRole('group', { name: t('account.code') });
    expect(screen.getByRole('alert').textContent).toBe(t('account.secureSessionFailed'));
  });

  it('goes back with the consent cleared, and a new address starts over', async () => {
    setLocale(locale);
    const parts = renderPanel();
    await reachAccountStep(parts);
    await userEvent.click(screen.getByRole('checkbox'));
    await userEvent.click(screen.getByRole('button', { name: t('account.changeEmail') }));
    await waitFor(() => expect(document.activeElement).toBe(emailField()));
    expect(parts.session.consentRequired.value).toBeNull();
    await reachCodeStep(parts, 'bob@example.com');
    parts.verdicts.push('consent');
    await paste('222222');
    await screen.findByRole('heading', { name: t('account.newAccountTitle') });
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(false);
    expect(screen.getByText(t('account.newAccountSubtitle', { email: 'bob@example.com' }))).toBeTruthy();
  });
});

describe('the step change', () => {
  it.each([
    [false, [160, 220]],
    [true, [0]],
  ])('with reduced motion %s slides for %j ms and focuses the new step', async (reduce, durations) => {
    await commands.emulateReducedMotion(reduce);
    const parts = renderPanel(false);
    expect(screen.getByRole('heading', { level: 2, name: t('account.title') })).toBeTruthy();
    await userEvent.fill(emailField(), 'ada@example.com');
    // The leaving step is read the moment its leave classes arrive: without motion it is gone a
    // frame later, before a wait on the request could look at it.
    const leaving = emailField().closest('form')!;
    const seen: number[] = [];
    const watcher = new MutationObserver(() => {
      if (!leaving.classList.contains('signin-step-leave-active') || seen.length > 0) return;
      const style = getComputedStyle(leaving).transitionDuration.split(', ');
      seen.push(...style.map((value) => Math.round(parseFloat(value) * 1000)));
    });
    watcher.observe(leaving, { attributes: true, attributeFilter: ['class'] });
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(parts.session.requestCode).toHaveBeenCalled());
    await waitFor(() => expect(seen.length).toBeGreaterThan(0));
    watcher.disconnect();
    expect([...new Set(seen)].sort((a, b) => a - b)).toEqual(durations);
    await waitFor(() => expect(document.activeElement).toBe(box(1)));
  });

  it('keeps the panel inside a phone-wide column', async () => {
    await page.viewport(390, 844);
    const parts = renderPanel();
    await reachCodeStep(parts);
    const group = screen.getByRole('group', { name: t('account.code') });
    await waitFor(() =>
      expect(group.getBoundingClientRect().right).toBeLessThanOrEqual(
        document.documentElement.clientWidth + 0.5,
      ),
    );
    expect(parts.session.requestCode).toHaveBeenCalledTimes(1);
  });
});
