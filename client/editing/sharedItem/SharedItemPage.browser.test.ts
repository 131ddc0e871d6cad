import { afterEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { defineComponent, h } from 'vue';
import { createMemoryHistory, createRouter, RouterView } from 'vue-router';
import {
  closeScopeEngine,
  engineForScope,
  removeItem,
  richTextToPlain,
  setEngine,
  type AppEngine,
  type Item,
} from '@core';
import { clearInstalledEngine, makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { useSession, type WorkspaceMember } from '@sync';
import { paintPage, resetPage, type TestTheme } from '../testing/browserPage';
import SharedItemPage from './SharedItemPage.vue';

const { t, setLocale } = useI18n();
const engines = useTestEngines();
const session = useSession();
const toasts = useToast();
const opened: string[] = [];

afterEach(async () => {
  cleanup();
  resetPage();
  vi.restoreAllMocks();
  clearInstalledEngine();
  setLocale('en');
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  Object.assign(session.state, {
    status: 'unknown',
    userId: null,
    displayName: null,
    workspaceId: null,
    workspaces: [],
  });
  for (const id of opened.splice(0)) {
    const name = engineForScope(id).ctx.db.name;
    closeScopeEngine(id);
    await new Promise((resolve) => {
      const request = indexedDB.deleteDatabase(name);
      request.onsuccess = request.onerror = request.onblocked = resolve;
    });
  }
});

const MEMBERS: WorkspaceMember[] = [
  { userId: 'me', displayName: 'Mia Stone', email: 'mia@x.test', avatarUrl: null, role: 'member' },
  { userId: 'ann', displayName: 'Ann-Marie Lee', email: 'ann@x.test', avatarUrl: null, role: 'admin' },
  { userId: 'bob', displayName: null, email: 'bob@x.test', avatarUrl: null, role: 'member' },
];

const paragraph = (text: string) => ({
  type: 'doc' as const,
  content: [{ type: 'paragraph', content: [{ type: 'text', text }] }],
});

let scopeCount = 0;
interface Arranged {
  own: AppEngine;
  scope: AppEngine;
  scopeId: string;
  router: ReturnType<typeof createRouter>;
}

async function arrange(
  options: { role?: WorkspaceMember['role']; items?: Item[]; members?: WorkspaceMember[] | null } = {},
): Promise<Arranged> {
  const own = setEngine(engines());
  const scopeId = `shared-item-${Date.now()}-${(scopeCount += 1)}`;
  opened.push(scopeId);
  const scope = engineForScope(scopeId);
  await scope.ctx.items.putMany(
    options.items ?? [
      makeItem('i1', {
        title: 'Print the event posters',
        projectId: 'p1',
        areaId: 'a1',
        assigneeId: 'ann',
        assignedById: 'zed',
        scheduledFor: '2030-05-14',
        priority: 'high',
        recurrence: { freq: 'monthly', interval: 2, until: '2031-01-01' },
        body: paragraph('Two sizes: A2 for the hall and A4 for the cafe.'),
      }),
      makeItem('s2', { title: 'Ask for the logo', parentId: 'i1', order: 'b' }),
      makeItem('s1', {
        title: 'Pick the paper',
        parentId: 'i1',
        order: 'a',
        completedAt: '2030-05-01T08:00:00.000Z',
      }),
    ],
  );
  await scope.ctx.comments.put({
    id: 'c1',
    itemId: 'i1',
    parentId: null,
    authorId: 'ann',
    body: paragraph('The printer needs the files by Friday.'),
    createdAt: '2026-03-01T10:00:00.000Z',
    updatedAt: '2026-03-01T10:00:00.000Z',
  });
  const members =
    options.members === undefined
      ? MEMBERS.map((member) =>
          member.userId === 'me' ? { ...member, role: options.role ?? 'member' } : member,
        )
      : options.members;
  vi.spyOn(session, 'listWorkspaceMembers').mockResolvedValue(members);
  Object.assign(session.state, {
    status: 'authenticated',
    userId: 'me',
    displayName: 'Mia Stone',
    workspaceId: 'w-own',
    workspaces: [
      { id: 'w-own', name: 'Mine', kind: 'personal', role: 'owner' },
      { id: scopeId, name: 'Spring fair', kind: 'shared', role: options.role ?? 'member' },
    ],
  });
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/shared/:scopeId', name: 'shared', component: { render: () => h('p', 'shared list') } },
      {
        path: '/shared/:scopeId/item/:itemId',
        name: 'shared-item',
        component: SharedItemPage,
        props: (to) => ({ scopeId: String(to.params.scopeId), itemId: String(to.params.itemId) }),
      },
    ],
  });
  await router.push(`/shared/${scopeId}/item/i1`);
  const Host = defineComponent({ setup: () => () => h(RouterView) });
  render(Host, { global: { plugins: [router] } });
  return { own, scope, scopeId, router };
}

const stored = async (scope: AppEngine, id = 'i1') => (await scope.ctx.items.get(id))!;
/** The title field, named by the item's stored title. */
const titleField = () => screen.findByRole('textbox', { name: 'Print the event posters' });

describe('SharedItemPage', () => {
  it.each(
    (['light', 'dark'] as TestTheme[]).flatMap((theme) =>
      [1280, 390].map((width) => [theme, width] as const),
    ),
  )('shows a member the whole item, in one column that fits (%s, %i px)', async (theme, width) => {
    await paintPage(theme, width);
    await arrange();
    expect(((await titleField()) as HTMLTextAreaElement).value).toBe('Print the event posters');
    const assign = await screen.findByRole('button', { name: t('shared.assign') });
    expect(assign.textContent).toContain('Ann-Marie Lee');
    expect(within(assign).getByText('AM')).toBeTruthy();
    const chips = [
      screen.getByRole('button', { name: /May 14/ }),
      screen.getByRole('button', { name: t('priority.high') }),
      screen.getByRole('button', { name: t('itemDetail.repeatMonthly') }),
    ];
    const picked = screen.getByRole('button', { name: /Pick the paper/ });
    expect(picked.getAttribute('aria-pressed')).toBe('true');
    expect(
      screen.getByText('Pick the paper').compareDocumentPosition(screen.getByText('Ask for the logo')),
    ).toBe(Node.DOCUMENT_POSITION_FOLLOWING);
    await screen.findByText('The printer needs the files by Friday.');
    expect(screen.getByRole('button', { name: t('comments.send') })).toHaveProperty('disabled', true);
    expect(screen.queryByRole('button', { name: 'Spring fair' }) !== null).toBe(width >= 768);

    // The chips share one line, and nothing reaches past the window.
    const boxes = chips.map((chip) => chip.getBoundingClientRect());
    for (const box of boxes) {
      expect(Math.abs(box.top - boxes[0]!.top)).toBeLessThan(1);
      expect(box.right).toBeLessThanOrEqual(width);
    }
    expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
    const check = screen.getByRole('button', { name: 'Print the event posters' });
    const title = (await titleField()).getBoundingClientRect();
    expect(check.getBoundingClientRect().right).toBeLessThanOrEqual(title.left);
    await page.screenshot({ path: `../../../build/screens/w2fix/shared-item-${width}-${theme}.png` });
  });

  it('gives a guest no edits the service would refuse, and still reminders and comments', async () => {
    await paintPage('light', 1280);
    const { scope } = await arrange({ role: 'guest' });
    const field = (await titleField()) as HTMLTextAreaElement;
    await screen.findByText('The printer needs the files by Friday.');
    await waitFor(() => expect(field.readOnly).toBe(true));
    expect(screen.queryByRole('button', { name: t('shared.assign') })).toBeNull();
    expect(screen.queryByRole('button', { name: t('priority.high') })).toBeNull();
    expect(screen.queryByRole('button', { name: t('itemDetail.addSubtask') })).toBeNull();
    expect(screen.queryByRole('button', { name: t('attachments.add') })).toBeNull();
    expect(screen.getByRole('button', { name: t('usability.remindMe') })).toBeTruthy();
    // The completion circle and the subtask checks stay, named as for a member, but disabled.
    const checks = [
      screen.getByRole('button', { name: 'Print the event posters' }),
      ...screen.getAllByRole('button', { name: /Ask for the logo|Pick the paper/ }),
    ];
    expect(checks.map((check) => (check as HTMLButtonElement).disabled)).toEqual([true, true, true]);
    for (const check of checks) check.click();
    const editor = document.querySelector<HTMLElement>('.cvn-shared-item__body [contenteditable]');
    expect(editor?.getAttribute('contenteditable')).toBe('false');

    const composer = document.querySelector<HTMLElement>('.cvn-activity__compose [contenteditable="true"]')!;
    await userEvent.click(composer);
    await userEvent.keyboard('Seen, thanks');
    await userEvent.click(screen.getByRole('button', { name: t('comments.send') }));
    // The typed words show in the composer until the comment is stored: the thread's entry is awaited.
    const entry = await waitFor(() => {
      const shown = screen.getByText('Seen, thanks').closest('li');
      expect(shown).not.toBeNull();
      return shown!;
    });
    const comments = await scope.ctx.comments.byItem('i1');
    expect(comments.map((comment) => [comment.authorId, richTextToPlain(comment.body)])).toContainEqual([
      'me',
      'Seen, thanks',
    ]);
    expect((await stored(scope)).completedAt).toBeFalsy();
    expect((await stored(scope, 's2')).completedAt).toBeFalsy();
    await page.screenshot({ path: '../../../build/screens/w2fix/shared-item-guest-1280-light.png' });

    // A guest deletes an own comment; a cancelled question asks again for the next one.
    expect(
      within(screen.getByText('The printer needs the files by Friday.').closest('li')!).queryByRole(
        'button',
        { name: t('common.menu') },
      ),
    ).toBeNull();
    await userEvent.click(within(entry).getByRole('button', { name: t('common.menu') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('common.delete') }));
    await userEvent.click(
      within(await screen.findByRole('alertdialog')).getByRole('button', { name: t('common.cancel') }),
    );
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    await userEvent.click(within(entry).getByRole('button', { name: t('common.menu') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('common.delete') }));
    const dialog = await screen.findByRole('alertdialog', { name: t('comments.confirmDelete') });
    await userEvent.click(within(dialog).getByRole('button', { name: t('common.delete') }));
    await waitFor(() => expect(screen.queryByText('Seen, thanks')).toBeNull());
    expect((await scope.ctx.comments.byItem('i1')).map((comment) => comment.id)).toEqual(['c1']);
  });

  it.each([
    ['goes back in the window’s history', true],
    ['opens the shared list without history', false],
  ])('the back button %s', async (_name, withHistory) => {
    await paintPage('light', 1280);
    const { router, scopeId } = await arrange();
    if (!withHistory) vi.spyOn(window.history, 'length', 'get').mockReturnValue(1);
    const push = vi.spyOn(router, 'push');
    const back = vi.spyOn(router, 'back');
    await userEvent.click(await screen.findByRole('button', { name: 'Spring fair' }));
    if (withHistory) expect(back).toHaveBeenCalled();
    else {
      expect(push).toHaveBeenCalledWith(`/shared/${scopeId}`);
      await screen.findByText('shared list');
    }
  });

  it('writes a member’s choices on the workspace’s own database', async () => {
    await paintPage('light', 1280);
    const { scope } = await arrange();
    // Choosing the current assignee again makes the user the assigner.
    await userEvent.click(await screen.findByRole('button', { name: t('shared.assign') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: /Ann-Marie Lee/ }));
    await waitFor(async () => expect((await stored(scope)).assignedById).toBe('me'));
    await userEvent.click(await screen.findByRole('button', { name: t('shared.assign') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: /bob@x\.test/ }));
    await waitFor(async () => expect((await stored(scope)).assigneeId).toBe('bob'));
    expect((await stored(scope)).assignedById).toBe('me');

    await userEvent.click(await screen.findByRole('button', { name: t('itemDetail.repeatMonthly') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('itemDetail.repeatWeekly') }));
    await waitFor(async () => expect((await stored(scope)).recurrence?.freq).toBe('weekly'));
    const rule = (await stored(scope)).recurrence;
    expect([rule?.interval, rule?.until]).toEqual([undefined, undefined]);

    await userEvent.click(await screen.findByRole('button', { name: t('priority.high') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('priority.none') }));
    await waitFor(async () => expect((await stored(scope)).priority).toBeUndefined());

    await userEvent.click(await screen.findByRole('button', { name: t('itemDetail.repeatWeekly') }));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('itemDetail.repeatNone') }));
    await waitFor(async () => expect((await stored(scope)).recurrence ?? null).toBeNull());

    await userEvent.click(await screen.findByRole('button', { name: 'Print the event posters' }));
    await waitFor(async () => expect((await stored(scope)).completedAt).toBeTruthy());
    await waitFor(() =>
      expect(
        screen.getByRole('button', { name: 'Print the event posters' }).getAttribute('aria-pressed'),
      ).toBe('true'),
    );
  });

  it('renames on leaving the title, and an emptied title saves nothing', async () => {
    const { scope } = await arrange();
    const field = await titleField();
    await userEvent.clear(field);
    await userEvent.tab();
    expect((await stored(scope)).title).toBe('Print the event posters');
    await waitFor(() => expect((field as HTMLTextAreaElement).value).toBe('Print the event posters'));
    await userEvent.click(field);
    await userEvent.keyboard(' again{Enter}');
    await waitFor(async () => expect((await stored(scope)).title).toBe('Print the event posters again'));
    expect(document.activeElement).not.toBe(field);
  });

  it('adds subtasks in the item’s project and area, and an empty Enter closes the composer', async () => {
    const { scope } = await arrange();
    await userEvent.click(await screen.findByRole('button', { name: t('itemDetail.addSubtask') }));
    const composer = await screen.findByRole('textbox', { name: t('itemDetail.addSubtask') });
    await userEvent.keyboard('Order the frames{Enter}');
    await screen.findByText('Order the frames');
    expect((composer as HTMLInputElement).value).toBe('');
    const created = (await scope.ctx.items.all()).find((entry) => entry.title === 'Order the frames')!;
    expect([created.parentId, created.projectId, created.areaId]).toEqual(['i1', 'p1', 'a1']);
    await userEvent.keyboard('   {Enter}');
    await waitFor(() =>
      expect(screen.queryByRole('textbox', { name: t('itemDetail.addSubtask') })).toBeNull(),
    );
    await userEvent.click(screen.getByRole('button', { name: /Ask for the logo/ }));
    await waitFor(async () => expect((await stored(scope, 's2')).completedAt).toBeTruthy());
  });

  it('shows the not-found state for a missing item and once another member’s deletion arrives', async () => {
    const { scope, router, scopeId } = await arrange();
    await titleField();
    await removeItem(scope, 'i1');
    await screen.findByRole('heading', { name: t('sharedItem.notFound') });
    await router.push(`/shared/${scopeId}/item/none`);
    await screen.findByRole('heading', { name: t('sharedItem.notFound') });
  });

  it('without members offers no assignee and no guest rules', async () => {
    await arrange({ members: null });
    await titleField();
    await screen.findByRole('button', { name: t('priority.high') });
    expect(screen.queryByRole('button', { name: t('shared.assign') })).toBeNull();
  });

  it('keeps the page when the pending body cannot be saved before leaving', async () => {
    const { scope, router, scopeId } = await arrange();
    await titleField();
    const editor = await waitFor(() => {
      const found = document.querySelector<HTMLElement>('.cvn-shared-item__body [contenteditable="true"]');
      if (!found) throw new Error('no editor yet');
      return found;
    });
    const update = vi.spyOn(scope.ctx.items, 'put').mockRejectedValue(new Error('disk full'));
    await userEvent.click(editor);
    await userEvent.keyboard(' More.');
    await router.push(`/shared/${scopeId}`).catch(() => undefined);
    await waitFor(() =>
      expect(toasts.toasts.some((toast) => toast.message === t('recovery.saveFailed'))).toBe(true),
    );
    expect(router.currentRoute.value.name).toBe('shared-item');
    update.mockRestore();
    await router.push(`/shared/${scopeId}`);
    expect(router.currentRoute.value.name).toBe('shared');
    expect(richTextToPlain((await stored(scope)).body)).toContain('More.');
  });

  it('stores a personal reminder for this item, removes it, and says so when storing fails', async () => {
    await paintPage('light', 1280);
    const { own } = await arrange({ role: 'guest' });
    await titleField();
    const addOne = async () => {
      await userEvent.click(screen.getByRole('button', { name: t('usability.remindMe') }));
      await userEvent.click(await screen.findByRole('button', { name: t('itemDetail.addReminder') }));
    };
    await addOne();
    const remove = await screen.findByRole('button', { name: t('usability.removeReminder') });
    expect(remove.textContent).toContain(' × ');
    expect((await own.ctx.reminders.all()).map((reminder) => reminder.itemId)).toEqual(['i1']);
    await userEvent.click(remove);
    await waitFor(() =>
      expect(screen.queryByRole('button', { name: t('usability.removeReminder') })).toBeNull(),
    );

    vi.spyOn(own.ctx.reminders, 'put').mockRejectedValue(new Error('disk full'));
    await addOne();
    await waitFor(() =>
      expect(toasts.toasts.some((toast) => toast.message === t('reliability.reminderFailed'))).toBe(true),
    );
  });
});
