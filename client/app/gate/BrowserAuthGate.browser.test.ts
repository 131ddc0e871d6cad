import '../../assets/styles/global.css';
import { createDesktopPlatform, createDesktopUpdate } from '@core';
import { createFakeHost, createMemoryStorage } from '@core/testing';
import { useI18n } from '@i18n';
import { legalLinks, SIGN_IN_DEPENDENCIES, type SignInSession } from '@sync';
import { cleanup, configure, render, screen, waitFor } from '@testing-library/vue';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { shallowRef } from 'vue';
import BrowserAuthGate from './BrowserAuthGate.vue';
import { createAppearance, UPDATE_SOURCES } from '@shell';

// Step changes animate and the machine may be busy: give the waits for them room.
configure({ asyncUtilTimeout: 5_000 });

const { t, locale, setLocale } = useI18n();
const appearance = createAppearance({
  storage: () => createMemoryStorage(),
  syncSystemBars: async () => undefined,
});
beforeAll(() => appearance());
afterEach(() => {
  cleanup();
  setLocale('ru');
  appearance().setTheme('light');
});

const consentRequired = shallowRef<{ consentUrl: string; consentVersion: string } | null>(null);
const session: SignInSession = {
  consentRequired,
  verifyError: shallowRef(null),
  minimumAge: shallowRef(null),
  requestCode: vi.fn(async () => true),
  verifyCode: vi.fn(async () => {
    consentRequired.value = { consentUrl: 'https://site.example/consent', consentVersion: 'v1' };
    return false;
  }),
};

/** Everything the user can reach lies inside the window's width. */
function expectInsideWidth(): void {
  const viewportWidth = document.documentElement.clientWidth;
  for (const element of screen.getByRole('main').querySelectorAll('input, select, button, a, h1, p')) {
    const box = element.getBoundingClientRect();
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.right).toBeLessThanOrEqual(viewportWidth + 0.5);
  }
}

async function mountGate(offer: boolean) {
  const fake = createFakeHost({
    state: { update: offer ? { version: '2.4.0', body: 'Calmer sync' } : null },
  });
  const platform = await createDesktopPlatform('2.3.0', { selfUpdate: true, bridge: fake.bridge });
  const update = createDesktopUpdate({
    platform: () => platform,
    locale: () => locale.value,
    storage: () => createMemoryStorage(),
    now: Date.now,
    isOffline: () => false,
  }).use();
  render(BrowserAuthGate, {
    global: {
      stubs: { transition: false },
      provide: {
        [SIGN_IN_DEPENDENCIES as symbol]: { session },
        [UPDATE_SOURCES as symbol]: { update, syncStatus: { phase: 'idle', error: null } },
      },
    },
  });
  if (offer) await update.check();
  return { update };
}

// Three steps, each measured and photographed, at every size and theme.
const SCREENSHOT_TEST_TIMEOUT_MS = 60_000;

const column = () => screen.getByRole('main').firstElementChild as HTMLElement;

describe.each(['ru', 'en'] as const)('the sign-in gate in %s', (language) => {
  it('centres the icon and the entry panel in a column of at most 340 px', async () => {
    await page.viewport(1280, 800);
    setLocale(language);
    await mountGate(false);
    const box = column().getBoundingClientRect();
    expect(box.width).toBeLessThanOrEqual(340);
    expect(box.width).toBeGreaterThan(300);
    expect(Math.abs(box.left + box.width / 2 - 640)).toBeLessThanOrEqual(1);
    const icon = document.querySelector('img')!;
    expect(icon.getAttribute('src')).toBe('/app-icon.png');
    expect(icon.getAttribute('alt')).toBe('');
    expect(screen.queryByRole('img')).toBeNull();
    await waitFor(() => expect(icon.complete && icon.naturalWidth > 0).toBe(true), { timeout: 20_000 });
    expect(icon.getBoundingClientRect()).toMatchObject({ width: 64, height: 64 });
    expect(screen.getByRole('heading', { level: 1, name: t('account.entryHeading') })).toBeTruthy();
  });

  it('links to support, privacy and terms of the interface language in new windows', async () => {
    setLocale(language);
    await mountGate(false);
    const addresses = legalLinks(language);
    const expected = [
      [t('settings.helpSupport'), addresses.support],
      [t('settings.legal.privacy'), addresses.privacy],
      [t('settings.legal.terms'), addresses.terms],
    ];
    const links = screen.getByRole('contentinfo').querySelectorAll('a');
    expect([...links].map((link) => [link.textContent, link.getAttribute('href')])).toEqual(expected);
    expect([...links].every((link) => link.getAttribute('href')!.includes(`/${language}/`))).toBe(true);
    for (const link of links) {
      expect(link.getAttribute('target')).toBe('_blank');
      expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    }
  });
});

describe('the gate on screen', () => {
  it('holds the update bar when an update is offered', async () => {
    await mountGate(true);
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe(
        t('usability.updateVersionAvailable', { version: '2.4.0' }),
      ),
    );
    expect(screen.getByRole('button', { name: t('usability.updateInstall') })).toBeTruthy();
  });

  const layouts = [1280, 390].flatMap((width) =>
    (['light', 'dark'] as const).map((theme) => [width, theme] as const),
  );

  it.each(layouts)(
    'at %i px in the %s theme keeps everything inside the window',
    async (width, theme) => {
      const height = width === 390 ? 844 : 800;
      await page.viewport(width, height);
      appearance().setTheme(theme);
      await mountGate(true);
      await screen.findByRole('status');
      const viewportWidth = document.documentElement.clientWidth;
      for (const element of [
        column(),
        screen.getByRole('contentinfo'),
        screen.getByRole('status').parentElement!,
      ]) {
        const box = element.getBoundingClientRect();
        expect(box.left).toBeGreaterThanOrEqual(0);
        expect(box.right).toBeLessThanOrEqual(viewportWidth + 0.5);
      }
      const gate = screen.getByRole('main').closest('.auth-gate') as HTMLElement;
      expect(gate.scrollWidth).toBeLessThanOrEqual(gate.clientWidth);
      expect(gate.getBoundingClientRect()).toMatchObject({ width: viewportWidth, height });
      expectInsideWidth();
      await page.screenshot({ path: `../../../build/screens/gate/gate-${theme}-${width}.png` });

      await userEvent.fill(screen.getByRole('textbox', { name: t('account.email') }), 'ada@example.com');
      await userEvent.keyboard('{Enter}');
      const first = await screen.findByRole('textbox', { name: `${t('account.code')} 1` });
      await waitFor(() => expect(document.activeElement).toBe(first));
      expectInsideWidth();
      await page.screenshot({ path: `../../../build/screens/gate/gate-code-${theme}-${width}.png` });

      await userEvent.keyboard('123456');
      await screen.findByRole('combobox', { name: t('account.country') });
      expectInsideWidth();
      await page.screenshot({ path: `../../../build/screens/gate/gate-account-${theme}-${width}.png` });
      consentRequired.value = null;
    },
    SCREENSHOT_TEST_TIMEOUT_MS,
  );

  it('scrolls on a short window instead of cutting the page off', async () => {
    await page.viewport(390, 420);
    await mountGate(true);
    await screen.findByRole('status');
    const gate = screen.getByRole('main').closest('.auth-gate') as HTMLElement;
    expect(gate.scrollHeight).toBeGreaterThan(gate.clientHeight);
    gate.scrollTop = gate.scrollHeight;
    const links = screen.getByRole('contentinfo').getBoundingClientRect();
    expect(links.bottom).toBeLessThanOrEqual(420 + 0.5);
    expect(links.top).toBeGreaterThanOrEqual(0);
  });
});
