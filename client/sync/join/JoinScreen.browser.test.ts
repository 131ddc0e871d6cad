import '../../assets/styles/global.css';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { createMemoryStorage } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppearance } from '@shell';
import { useSession } from '../session/session';
import JoinScreen from './JoinScreen.vue';

const { t, setLocale } = useI18n();
const session = useSession();
const appearance = createAppearance({
  storage: () => createMemoryStorage(),
  syncSystemBars: async () => undefined,
});

afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  setLocale('en');
  appearance().setTheme('light');
  document.body.style.cssText = '';
  Object.assign(session.state, { status: 'unknown' });
  await page.viewport(1280, 800);
});

const cases = [
  [1280, 800],
  [390, 844],
].flatMap(([width, height]) =>
  (['light', 'dark'] as const).flatMap((theme) =>
    (['joined', 'signIn'] as const).map((state) => [width!, height!, theme, state] as const),
  ),
);

describe('JoinScreen on the page', () => {
  it.each(cases)(
    'at %i x %i px in the %s theme, %s, fits the window',
    async (width, height, theme, state) => {
      await page.viewport(width, height);
      appearance().setTheme(theme);
      document.body.style.cssText = 'margin:0;height:100vh;background:var(--color-bg)';
      setLocale('ru');
      vi.spyOn(session, 'joinWorkspace').mockResolvedValue({
        id: 'w-trip',
        name: 'Поездка на Байкал с друзьями и семьёй',
        kind: 'shared',
        role: 'member',
      });
      session.state.status = state === 'joined' ? 'authenticated' : 'anonymous';
      const router = createRouter({
        history: createMemoryHistory(),
        routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
      });
      await router.push('/join/tok');
      render(JoinScreen, { props: { token: 'tok' }, global: { plugins: [router] } });
      const main =
        state === 'joined'
          ? await screen.findByRole('button', { name: t('join.open') })
          : await screen.findByText(t('join.signInFirst'));
      const box = main.getBoundingClientRect();
      expect(box.left).toBeGreaterThanOrEqual(0);
      expect(box.right).toBeLessThanOrEqual(width);
      for (const control of [...document.querySelectorAll('button, input')]) {
        const rect = control.getBoundingClientRect();
        expect(rect.right).toBeLessThanOrEqual(width);
      }
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      await page.screenshot({ path: `../../../build/screens/join/join-${state}-${theme}-${width}.png` });
    },
  );
});
