import { afterEach, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { closeScopeEngine, engineForScope, setEngine, type AppEngine, type Item } from '@core';
import { clearInstalledEngine, makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useSession } from '@sync';
import { LIST_THEMES, paintListPage, resetListPage } from '../../testing/listPage';
import AssignmentsScreen from './AssignmentsScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();
const session = useSession();
const opened: string[] = [];

afterEach(async () => {
  cleanup();
  resetListPage();
  clearInstalledEngine();
  Object.assign(session.state, { status: 'unknown', userId: null, workspaceId: null, workspaces: [] });
  for (const id of opened.splice(0)) {
    const name = engineForScope(id).ctx.db.name;
    closeScopeEngine(id);
    await new Promise((resolve) => {
      const request = indexedDB.deleteDatabase(name);
      request.onsuccess = request.onerror = request.onblocked = resolve;
    });
  }
});

let scopeCount = 0;
async function workspace(items: Item[]): Promise<{ id: string; engine: AppEngine }> {
  const id = `assign-scope-${Date.now()}-${(scopeCount += 1)}`;
  opened.push(id);
  const engine = engineForScope(id);
  await engine.ctx.items.putMany(items);
  return { id, engine };
}

const LONG =
  'Prepare the quarterly figures for the board meeting including the appendix with every regional office and the notes of the last three years';

async function arrange(role: 'member' | 'guest' = 'member') {
  const own = setEngine(engines());
  await own.ctx.items.putMany([
    makeItem('01-own', { title: 'Water the office plants', assigneeId: 'me', assignedById: 'me' }),
  ]);
  const team = await workspace([
    makeItem('02-team', { title: LONG, assigneeId: 'me', assignedById: 'ann' }),
    makeItem('03-given', { title: 'Book the venue', assigneeId: 'ann', assignedById: 'me' }),
    makeItem('04-other', { title: 'Not ours', assigneeId: 'bob', assignedById: 'ann' }),
  ]);
  const nameless = await workspace([makeItem('05-nameless', { title: 'Sign the lease', assigneeId: 'me' })]);
  Object.assign(session.state, {
    status: 'authenticated',
    userId: 'me',
    workspaceId: 'w-own',
    workspaces: [
      { id: 'w-own', name: 'Mine', kind: 'personal', role: 'owner' },
      { id: team.id, name: 'Design team', kind: 'shared', role },
      { id: nameless.id, name: '', kind: 'shared', role: 'member' },
    ],
  });
  render(AssignmentsScreen);
  await screen.findByRole('button', { name: 'Sign the lease' });
  return { own, team, nameless };
}

const rowOf = (name: string) => screen.getByText(name).closest('li')!;

describe('AssignmentsScreen', () => {
  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'lists mine with their sources, then what I delegated (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      await arrange();
      const mine = screen.getByRole('list', { name: t('nav.assignments') });
      expect(
        within(mine)
          .getAllByRole('listitem')
          .map((row) => row.firstElementChild?.getAttribute('aria-label')),
      ).toEqual(['Water the office plants', LONG, 'Sign the lease']);
      expect(rowOf('Water the office plants').textContent).toContain(t('assignments.fromPersonal'));
      expect(rowOf(LONG).textContent).toContain(t('assignments.fromShared', { name: 'Design team' }));
      expect(rowOf('Sign the lease').textContent).toContain(t('assignments.fromPersonal'));
      const delegated = screen.getByRole('region', { name: t('assignments.delegated') });
      expect(within(delegated).getAllByRole('listitem')).toHaveLength(1);
      expect(within(delegated).queryByRole('button')).toBeNull();
      expect(screen.queryByText('Not ours')).toBeNull();

      // One line per row: the long title is cut, the source stays whole beside it, inside the window.
      const row = rowOf(LONG);
      const title = within(row).getByText(LONG);
      const source = within(row).getByText(t('assignments.fromShared', { name: 'Design team' }));
      const check = within(row).getByRole('button', { name: LONG });
      const [r, ti, so, ch] = [row, title, source, check].map((node) => node.getBoundingClientRect());
      expect(title.scrollWidth).toBeGreaterThan(title.clientWidth);
      expect(source.scrollWidth).toBeLessThanOrEqual(source.clientWidth + 1);
      expect(ch!.right).toBeLessThanOrEqual(ti!.left);
      expect(ti!.right).toBeLessThanOrEqual(so!.left);
      expect(so!.right).toBeLessThanOrEqual(Math.min(r!.right, width));
      expect(Math.abs(ch!.top + ch!.height / 2 - (so!.top + so!.height / 2))).toBeLessThan(2);
      expect(ch!.width).toBe(ch!.height);
      expect(ch!.width).toBeGreaterThanOrEqual(width < 768 ? 22 : 18);
      // A press just beside the circle still completes: the target is larger than the drawing.
      expect(document.elementFromPoint(ch!.left - 6, ch!.top + ch!.height / 2)).toBe(check);
      await page.screenshot({ path: `../../../../build/screens/w2b/assignments-${width}-${theme}.png` });
    },
  );

  it('completes a row of a workspace where the user is a guest, and the row leaves', async () => {
    const { team } = await arrange('guest');
    await userEvent.click(screen.getByRole('button', { name: LONG }));
    await waitFor(() => expect(screen.queryByText(LONG)).toBeNull());
    expect((await team.engine.ctx.items.get('02-team'))?.completedAt).toBeTruthy();
  });

  it('shows the empty state while signed out, and when nothing is assigned', async () => {
    setEngine(engines());
    render(AssignmentsScreen);
    expect(screen.getByRole('heading', { name: t('assignments.empty') })).toBeTruthy();
    cleanup();
    Object.assign(session.state, { status: 'authenticated', userId: 'nobody', workspaces: [] });
    render(AssignmentsScreen);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.getByRole('heading', { name: t('assignments.empty') })).toBeTruthy();
    expect(screen.queryByRole('list')).toBeNull();
  });
});
