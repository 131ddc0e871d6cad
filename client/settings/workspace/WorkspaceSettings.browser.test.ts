import { afterEach, describe, expect, it, vi } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen, within } from '@testing-library/vue';
import { h } from 'vue';
import { useI18n } from '@i18n';
import { paintPage, settled, showAt, WINDOWS_AND_THEMES } from '../../shell/testing/paintedPage';
import { useSession } from '@sync';
import WorkspaceAuditLog from '../audit/WorkspaceAuditLog.vue';
import { createAuditLog } from '../audit/useAuditLog';
import { useWorkspaceOverview } from './useWorkspaceOverview';
import DeleteWorkspaceDialog from './components/DeleteWorkspaceDialog.vue';
import WorkspaceSettings from './WorkspaceSettings.vue';

const { t, setLocale } = useI18n();
const session = useSession();

afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  paintPage();
  setLocale('en');
  document.body.style.cssText = '';
  Object.assign(session.state, { status: 'unknown', userId: null, workspaceId: null, workspaces: [] });
  await page.viewport(1280, 800);
});

function arrange() {
  Object.assign(session.state, {
    status: 'authenticated',
    userId: 'u1',
    workspaceId: 'w-team',
    csrfToken: 'csrf',
    workspaces: [{ id: 'w-team', name: 'Конструкторское бюро «Север»', kind: 'company', role: 'owner' }],
  });
  const overview = useWorkspaceOverview();
  vi.spyOn(overview, 'refresh').mockImplementation(async () => {
    overview.state.storage = {
      quotaBytes: 10 * 2 ** 30,
      totalBytes: 8.7 * 2 ** 30,
      attachmentsBytes: 8 * 2 ** 30,
      assetsBytes: 7 * 2 ** 29,
      thumbnailCount: 1204,
    };
    overview.state.storagePressure = null;
  });
  vi.spyOn(session, 'listWorkspaceMembers').mockResolvedValue([
    {
      userId: 'u1',
      displayName: 'Анна Андреевна Ковалевская-Оболенская',
      email: 'anna.kovalevskaya@very-long-domain.example.test',
      avatarUrl: null,
      role: 'owner',
    },
    { userId: 'u2', displayName: null, email: 'boris@x.test', avatarUrl: null, role: 'admin' },
    { userId: 'u3', displayName: 'Глеб', email: null, avatarUrl: null, role: 'guest' },
  ]);
  vi.spyOn(session, 'listWorkspaceInvites').mockResolvedValue([
    { id: 'i1', email: 'someone.with.a.long.address@example.test', role: 'member', status: 'pending' },
    { id: 'i2', email: 'done@x.test', role: 'guest', status: 'accepted' },
  ]);
  vi.spyOn(session, 'fetchInviteLink').mockResolvedValue({
    token: 'a'.repeat(40),
    role: 'member',
    expiresAt: '2099-01-01T00:00:00Z',
    maxUses: 25,
    usedCount: 3,
  });
}

type Box = { left: number; right: number; top: number; bottom: number };
const overlaps = (a: Box, b: Box) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

function expectFits(width: number) {
  const rows = [...document.querySelectorAll('[data-settings-row]')].map((row) =>
    row.getBoundingClientRect(),
  );
  expect(rows.length).toBeGreaterThan(8);
  for (const box of rows) {
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.right).toBeLessThanOrEqual(width);
  }
  for (let i = 0; i < rows.length; i += 1) {
    for (let j = i + 1; j < rows.length; j += 1) expect(overlaps(rows[i]!, rows[j]!)).toBe(false);
  }
  for (const control of [...document.querySelectorAll('button, select, input')]) {
    const box = control.getBoundingClientRect();
    expect(box.right).toBeLessThanOrEqual(width);
  }
  expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
}

const frame = (width: number, body: () => ReturnType<typeof h>) => () =>
  h(
    'main',
    { style: `box-sizing:border-box;max-width:720px;margin:0 auto;padding:${width < 768 ? 16 : 32}px` },
    [body()],
  );

describe('the workspace pages on the page', () => {
  it.each(WINDOWS_AND_THEMES)(
    'the console at %i x %i px in the %s theme fits the window',
    async (width, height, theme) => {
      await showAt(width, height, theme);
      setLocale('ru');
      document.body.style.cssText = 'margin:0;background:var(--color-bg-sub)';
      arrange();
      render(frame(width, () => h(WorkspaceSettings)));
      await screen.findByText('someone.with.a.long.address@example.test');
      await screen.findByRole('textbox', { name: t('workspaceSettings.linkTitle') });
      expectFits(width);
      await page.screenshot({ path: `../../../build/screens/workspace/console-${theme}-${width}.png` });
      const email = screen.getByRole('textbox', { name: t('account.inviteEmailPlaceholder') });
      const form = email.closest('form')!;
      const send = within(form)
        .getByRole('button', { name: t('account.invite') })
        .getBoundingClientRect();
      expect(email.getBoundingClientRect().height).toBe(width < 768 ? 40 : 32);
      if (width >= 768) {
        expect(email.getBoundingClientRect().width).toBeGreaterThan(form.getBoundingClientRect().width / 2);
        expect(send.top).toBeLessThan(email.getBoundingClientRect().bottom);
      }
      form.scrollIntoView({ block: 'center' });
      await page.screenshot({ path: `../../../build/screens/kit/invites-${theme}-${width}.png` });
    },
  );

  it.each(WINDOWS_AND_THEMES)(
    'the audit log at %i x %i px in the %s theme fits the window',
    async (width, height, theme) => {
      await showAt(width, height, theme);
      setLocale('ru');
      document.body.style.cssText = 'margin:0;background:var(--color-bg-sub)';
      arrange();
      const log = createAuditLog({
        apiBase: 'https://api.example.test',
        sessionFetch: async () =>
          Response.json({
            events: Array.from({ length: 12 }, (_, index) => ({
              type: ['workspace.member.role_changed', 'workspace.invite.revoked', 'access.denied'][index % 3],
              occurredAt: new Date(Date.now() - index * 3_600_000).toISOString(),
              actorUserId: `user-${index}-with-a-long-identifier-0123456789`,
              targetEmail: 'someone.with.a.long.address@example.test',
              beforeRole: 'admin',
              afterRole: 'guest',
              metadata: { reason: 'role_insufficient_for_this_action' },
            })),
            nextCursor: { before: '2020-01-01T00:00:00Z', beforeId: 'x' },
          }),
      });
      render(frame(width, () => h(WorkspaceAuditLog, { showHeading: false, log })));
      await screen.findByRole('button', { name: t('workspaceAudit.loadMore') });
      expectFits(width);
      await page.screenshot({ path: `../../../build/screens/workspace/audit-${theme}-${width}.png` });
    },
  );

  it.each(WINDOWS_AND_THEMES)(
    'the delete dialog at %i x %i px in the %s theme fits the window and names its field',
    async (width, height, theme) => {
      await showAt(width, height, theme);
      setLocale('ru');
      const name = 'Конструкторское бюро «Север»';
      render(DeleteWorkspaceDialog, {
        props: { open: true, workspaceName: name, busy: false, error: t('workspaceSettings.deleteFailed') },
      });
      const dialog = await screen.findByRole('dialog');
      await settled(dialog);
      const field = within(dialog).getByRole('textbox', {
        name: t('workspaceSettings.deleteConfirmLabel', { name }),
      });
      expect(field.getBoundingClientRect().height).toBe(width < 768 ? 40 : 36);
      expect(within(dialog).getByRole('alert').textContent).toBe(t('workspaceSettings.deleteFailed'));
      const frame = dialog.getBoundingClientRect();
      expect(frame.left).toBeGreaterThanOrEqual(0);
      expect(frame.right).toBeLessThanOrEqual(width);
      for (const control of [...dialog.querySelectorAll('button, input')]) {
        const box = control.getBoundingClientRect();
        expect(box.left).toBeGreaterThanOrEqual(frame.left);
        expect(box.right).toBeLessThanOrEqual(frame.right);
      }
      await page.screenshot({ path: `../../../build/screens/kit/delete-workspace-${theme}-${width}.png` });
    },
  );
});
