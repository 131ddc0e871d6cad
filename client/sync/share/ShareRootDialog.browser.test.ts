import { afterEach, describe, expect, it, vi } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen, within } from '@testing-library/vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { useI18n } from '@i18n';
import { paintPage, showAt, WINDOWS_AND_THEMES } from '../../shell/testing/paintedPage';
import { useSession } from '../session/session';
import ShareRootDialog from './ShareRootDialog.vue';

const { t, setLocale } = useI18n();
const session = useSession();

afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  setLocale('en');
  paintPage();
  Object.assign(session.state, { status: 'unknown', userId: null, workspaceId: null, workspaces: [] });
  await page.viewport(1280, 800);
});

/** How many lines a button's label takes. */
function textLines(button: HTMLElement): number {
  const range = document.createRange();
  range.selectNodeContents(button);
  return Math.round(range.getBoundingClientRect().height / parseFloat(getComputedStyle(button).lineHeight));
}

async function openShared() {
  const existing = {
    id: 'w-s',
    name: 'Общий: Поездка',
    kind: 'shared' as const,
    role: 'owner' as const,
    sourceWorkspaceId: 'personal:u1',
    shareRootTable: 'projects' as const,
    shareRootId: 'trip',
  };
  Object.assign(session.state, {
    status: 'authenticated',
    userId: 'u1',
    workspaceId: 'personal:u1',
    workspaces: [{ id: 'personal:u1', name: 'Mine', kind: 'personal', role: 'owner' }, existing],
  });
  vi.spyOn(session, 'fetchInviteLink').mockResolvedValue({
    token: 'x'.repeat(43),
    role: 'member',
    expiresAt: null,
    maxUses: null,
    usedCount: 0,
  });
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/');
  render(ShareRootDialog, {
    props: { context: { table: 'projects', id: 'trip', name: 'Поездка на Байкал' } },
    global: { plugins: [router] },
  });
}

describe('ShareRootDialog on the page', () => {
  it.each(WINDOWS_AND_THEMES)(
    'at %i x %i px in the %s theme fits the window with its link',
    async (width, height, theme) => {
      await showAt(width, height, theme);
      setLocale('ru');
      await openShared();
      const dialog = await screen.findByRole('dialog');
      await within(dialog).findByRole('textbox', { name: t('entity.shareLink') });
      const frame = dialog.getBoundingClientRect();
      expect(frame.left).toBeGreaterThanOrEqual(0);
      expect(frame.right).toBeLessThanOrEqual(width);
      for (const control of [...dialog.querySelectorAll('button, input, select')]) {
        const box = control.getBoundingClientRect();
        expect(box.left).toBeGreaterThanOrEqual(frame.left);
        expect(box.right).toBeLessThanOrEqual(frame.right);
      }
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      await page.screenshot({ path: `../../../build/screens/share/share-${theme}-${width}.png` });
    },
  );

  it.each(['en', 'ru'] as const)(
    'at 390 x 844 px in %s stacks its buttons full width, one per line, the main one on top',
    async (locale) => {
      await page.viewport(390, 844);
      setLocale(locale);
      await openShared();
      const dialog = await screen.findByRole('dialog');
      const footer = within(dialog).getByRole('button', { name: t('common.cancel') }).parentElement!;
      const buttons = [...footer.querySelectorAll('button')].map((button) => ({
        label: button.textContent?.trim(),
        box: button.getBoundingClientRect(),
        lines: textLines(button),
      }));
      const frame = footer.getBoundingClientRect();
      expect(buttons.map((button) => button.label)).toEqual([
        t('common.cancel'),
        t('entity.shareOpenWorkspace'),
        t('entity.shareSubmit'),
      ]);
      for (const { box, lines } of buttons) {
        expect(box.left).toBeCloseTo(frame.left, 0);
        expect(box.right).toBeCloseTo(frame.right, 0);
        expect(lines).toBe(1);
      }
      const [cancel, openList, submit] = buttons.map((button) => button.box);
      expect(submit!.bottom).toBeLessThanOrEqual(openList!.top);
      expect(openList!.bottom).toBeLessThanOrEqual(cancel!.top);
      await page.screenshot({ path: `../../../build/screens/kit/share-buttons-${locale}-390.png` });
    },
  );

  it.each(['en', 'ru'] as const)('at 1280 x 800 px in %s keeps its buttons on one line', async (locale) => {
    setLocale(locale);
    await openShared();
    const dialog = await screen.findByRole('dialog');
    const footer = within(dialog).getByRole('button', { name: t('common.cancel') }).parentElement!;
    const tops = [...footer.querySelectorAll('button')].map((button) => button.getBoundingClientRect().top);
    expect(new Set(tops).size).toBe(1);
  });
});
