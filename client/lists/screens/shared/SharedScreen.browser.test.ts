import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { engineForScope, setEngine, type Area, type Heading, type Item, type Project } from '@core';
import { makeArea, makeHeading, makeItem, makeProject, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import type { FavoriteRef, Workspace, WorkspaceMember } from '@sync';
import { viewOptions } from '../../listView/defaults';
import { useListView } from '../../listView/useListView';
import { contrast } from '../../../shell/testing/contrast';
import { LIST_THEMES, paintListPage, resetListPage, type ListTheme } from '../../testing/listPage';

const fakes = vi.hoisted(() => ({
  members: vi.fn<(id: string) => Promise<WorkspaceMember[] | null>>(),
  makePersonal: vi.fn(async () => undefined),
  toggle: vi.fn(),
  pins: [] as string[],
  workspaces: [] as Workspace[],
}));
vi.mock('@sync', async (original) => {
  const real = await original<typeof import('@sync')>();
  const { computed, ref } = await import('vue');
  // Each test names its own workspace before it mounts the screen.
  const state = {
    userId: 'me',
    get workspaces() {
      return fakes.workspaces;
    },
  };
  const pins = ref<string[]>([]);
  return {
    ...real,
    useSession: () => ({ state, listWorkspaceMembers: fakes.members }),
    useIdentity: () => ({ meId: computed(() => 'me'), isMe: (id: string) => id === 'me', nameFor: String }),
    useMountedScopes: () => ({ scopes: computed(() => fakes.workspaces) }),
    useSharedMoves: () => ({ makePersonal: fakes.makePersonal, moveIntoList: vi.fn() }),
    useFavorites: () => ({
      pinned: (ref: FavoriteRef) => pins.value.includes(`${ref.kind}:${ref.id}`),
      toggle: (ref: FavoriteRef) => {
        fakes.toggle(ref);
        const key = `${ref.kind}:${ref.id}`;
        pins.value = pins.value.includes(key)
          ? pins.value.filter((pin) => pin !== key)
          : [...pins.value, key];
      },
    }),
  };
});
const { default: SharedScreen } = await import('./SharedScreen.vue');

const { t, setLocale } = useI18n();
const engines = useTestEngines();
let scopeCount = 0;

beforeEach(() => setLocale('en'));
afterEach(() => {
  cleanup();
  resetListPage();
  localStorage.clear();
  vi.clearAllMocks();
});

const MEMBERS: WorkspaceMember[] = [
  { userId: 'me', displayName: 'Me Myself', email: 'me@example.com', avatarUrl: null, role: 'member' },
  { userId: 'ann', displayName: 'Ann Lee', email: 'ann@example.com', avatarUrl: null, role: 'member' },
  { userId: 'bob', displayName: null, email: 'bob@example.com', avatarUrl: null, role: 'owner' },
];

interface Seed {
  areas?: Area[];
  projects?: Project[];
  headings?: Heading[];
  items?: Item[];
}

interface MountOptions {
  role?: Workspace['role'];
  members?: WorkspaceMember[] | null;
  myRole?: WorkspaceMember['role'];
  layout?: 'list' | 'board';
  theme?: ListTheme;
  width?: number;
  name?: string;
}

async function mount(seed: Seed, options: MountOptions = {}) {
  await paintListPage(options.theme ?? 'light', options.width ?? 1280);
  setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  const scopeId = `team-${++scopeCount}`;
  const name = options.name ?? 'Garden club';
  fakes.workspaces = [{ id: scopeId, name, kind: 'shared', role: options.role ?? 'member' }];
  const members =
    options.members === undefined
      ? MEMBERS.map((member) =>
          member.userId === 'me' ? { ...member, role: options.myRole ?? 'member' } : member,
        )
      : options.members;
  fakes.members.mockResolvedValue(members);
  const { ctx } = engineForScope(scopeId);
  await ctx.areas.putMany(seed.areas ?? []);
  await ctx.projects.putMany(seed.projects ?? []);
  await ctx.headings.putMany(seed.headings ?? []);
  await ctx.items.putMany(seed.items ?? []);
  const viewId = `shared:${scopeId}`;
  useListView(viewId, viewOptions(viewId).initial).state.layout = options.layout ?? 'list';
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push(`/shared/${scopeId}`);
  render(SharedScreen, { props: { scopeId }, global: { plugins: [pinia, router] } });
  await screen.findByRole('heading', { level: 1, name });
  return { scopeId, ctx, router };
}

/** A row's completion button: named by the item's title, as its title button is by its text. */
const check = (title: string) =>
  screen
    .queryAllByRole('button', { name: title })
    .find((button) => button.getAttribute('aria-label') === title) ?? null;
const addField = () => screen.queryByRole('textbox', { name: t('shared.addPlaceholder') });
const stored = async (ctx: ReturnType<typeof engineForScope>['ctx'], id: string) => ctx.items.get(id);

const OUTLINE: Seed = {
  areas: [
    makeArea('home', { name: 'Home', order: 'B' }),
    makeArea('cellar', { name: 'Cellar', parentId: 'home', order: 'C' }),
  ],
  projects: [
    makeProject('beds', { name: 'Raised beds', order: 'B' }),
    makeProject('shed', { name: 'Old shed', order: 'C', completedAt: '2025-01-01T00:00:00.000Z' }),
    makeProject('paint', { name: 'Paint the fence', areaId: 'home', order: 'B' }),
    makeProject('wine', { name: 'Wine rack', areaId: 'cellar', order: 'B' }),
  ],
  headings: [
    makeHeading('soil', 'beds', { title: 'Soil', order: 'B' }),
    makeHeading('blank', 'beds', { title: '', order: 'C' }),
    makeHeading('idle', 'beds', { title: 'Idle heading', order: 'D' }),
  ],
  items: [
    makeItem('water', { title: 'Water the roses', order: 'C' }),
    makeItem('seeds', { title: 'Order seeds', order: 'B' }),
    makeItem('loose-sub', { title: 'Loose subtask', parentId: 'water', order: 'B' }),
    makeItem('loose-done', { title: 'Done already', state: 'done', completedAt: '2025-01-01T00:00:00.000Z' }),
    makeItem('wood', { title: 'Buy wood', projectId: 'beds', order: 'B' }),
    makeItem('compost', { title: 'Add compost', projectId: 'beds', headingId: 'soil', order: 'C' }),
    makeItem('bed-sub', {
      title: 'Sieve compost',
      projectId: 'beds',
      headingId: 'soil',
      parentId: 'compost',
      order: 'D',
    }),
    makeItem('mulch', { title: 'Mulch', projectId: 'beds', headingId: 'blank', order: 'E' }),
    makeItem('idle-done', {
      title: 'Finished',
      projectId: 'beds',
      headingId: 'idle',
      completedAt: '2025-01-01T00:00:00.000Z',
    }),
    makeItem('lost', { title: 'Under a lost heading', projectId: 'beds', headingId: 'gone', order: 'A' }),
    makeItem('brush', { title: 'Buy a brush', areaId: 'home', order: 'B' }),
    makeItem('brush-sub', { title: 'Pick a colour', areaId: 'home', parentId: 'brush', order: 'C' }),
    makeItem('primer', { title: 'Primer', areaId: 'home', projectId: 'paint', order: 'B' }),
    makeItem('cork', { title: 'Cellar chore', areaId: 'cellar', order: 'B' }),
    makeItem('rack', { title: 'Measure the rack', areaId: 'cellar', projectId: 'wine', order: 'B' }),
  ],
};

/** The titles of a region's rows, in order. */
const titlesIn = (region: HTMLElement) =>
  within(region)
    .queryAllByRole('listitem')
    .map((row) => row.querySelector('.shared-row__title')?.textContent?.trim());

describe('SharedScreen structured list', () => {
  it('lists loose items, then projects by heading group, then top areas with their items and projects', async () => {
    await mount(OUTLINE);
    await waitFor(() => expect(check('Order seeds')).not.toBeNull());
    const list = document.querySelector<HTMLElement>('.shared-screen__list')!;
    const beds = screen.getByRole('region', { name: 'Raised beds' });
    expect(titlesIn(beds)).toEqual([
      'Under a lost heading',
      'Buy wood',
      'Add compost',
      'Sieve compost',
      'Mulch',
    ]);
    expect(
      within(beds)
        .getAllByRole('heading')
        .map((heading) => heading.textContent?.trim()),
    ).toEqual(['Raised beds', 'Soil', t('heading.untitled')]);
    const home = screen.getByRole('region', { name: 'Home' });
    expect(titlesIn(home)).toEqual(['Buy a brush', 'Pick a colour', 'Primer']);
    expect(within(home).getByRole('region', { name: 'Paint the fence' })).toBeTruthy();
    // A completed project keeps its section; a nested area and its projects have none.
    expect(screen.getByRole('region', { name: 'Old shed' })).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Cellar' })).toBeNull();
    expect(screen.queryByRole('region', { name: 'Wine rack' })).toBeNull();
    const all = titlesIn(list);
    expect(all.slice(0, 2)).toEqual(['Order seeds', 'Water the roses']);
    for (const hidden of ['Loose subtask', 'Done already', 'Finished', 'Cellar chore', 'Measure the rack'])
      expect(all).not.toContain(hidden);
    expect(screen.queryByText(t('shared.empty'))).toBeNull();
  });

  it('removes an item from the list when it is completed', async () => {
    const { ctx } = await mount(OUTLINE);
    await waitFor(() => expect(check('Buy wood')).not.toBeNull());
    await userEvent.click(check('Buy wood')!);
    await waitFor(() => expect(check('Buy wood')).toBeNull());
    expect((await stored(ctx, 'wood'))?.completedAt).toBeTruthy();
  });

  it('adds loose items from the top form and project items from its own form, trimmed, ignoring spaces', async () => {
    const { ctx } = await mount(OUTLINE);
    const top = await screen.findByRole('textbox', { name: t('shared.addPlaceholder') });
    await userEvent.type(top, '   {Enter}');
    expect((top as HTMLInputElement).value).toBe('   ');
    await userEvent.clear(top);
    await userEvent.type(top, '  Buy gloves  {Enter}');
    expect((top as HTMLInputElement).value).toBe('');
    const inBeds = screen.getByRole('textbox', { name: t('heading.addIn', { title: 'Raised beds' }) });
    await userEvent.type(inBeds, 'Fix the hose{Enter}');
    await waitFor(() => expect(check('Fix the hose')).not.toBeNull());
    await waitFor(() => expect(check('Buy gloves')).not.toBeNull());
    const made = await ctx.items.all();
    expect(made.find((item) => item.title === 'Buy gloves')).toMatchObject({ projectId: null, areaId: null });
    const hose = made.find((item) => item.title === 'Fix the hose');
    expect([hose?.projectId, hose?.headingId ?? null, hose?.areaId ?? null]).toEqual(['beds', null, null]);
    expect(titlesIn(screen.getByRole('region', { name: 'Raised beds' }))).toContain('Fix the hose');
  });

  it('is worked by keyboard: from the add form to a row, completed with the space bar', async () => {
    const { ctx } = await mount(OUTLINE);
    await waitFor(() => expect(check('Order seeds')).not.toBeNull());
    addField()!.focus();
    await userEvent.tab();
    expect(document.activeElement).toBe(check('Order seeds'));
    await userEvent.tab();
    expect(document.activeElement?.textContent?.trim()).toBe('Order seeds');
    await userEvent.tab({ shift: true });
    await userEvent.keyboard(' ');
    await waitFor(async () => expect((await stored(ctx, 'seeds'))?.completedAt).toBeTruthy());
    await waitFor(() => expect(check('Order seeds')).toBeNull());
  });

  it('shows the add form above the empty state, and the list once the first item is added', async () => {
    await mount({});
    const empty = await screen.findByRole('heading', { name: t('shared.empty') });
    const field = addField()!;
    expect(field.compareDocumentPosition(empty) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    await userEvent.type(field, 'First task{Enter}');
    await waitFor(() => expect(check('First task')).not.toBeNull());
    expect(screen.queryByRole('heading', { name: t('shared.empty') })).toBeNull();
  });
});

describe('SharedScreen roles and assignees', () => {
  it('gives a guest no add forms, no board, no make-personal, and ignores their clicks', async () => {
    const { ctx } = await mount(OUTLINE, { myRole: 'guest', role: 'owner', layout: 'board' });
    // The member list arrives after the first paint; then the guest rules apply.
    await waitFor(() => expect(addField()).toBeNull());
    await waitFor(() => expect(check('Buy wood')).not.toBeNull());
    expect(screen.queryAllByRole('textbox')).toEqual([]);
    expect(screen.queryByRole('button', { name: t('entity.makePersonal') })).toBeNull();
    expect(document.querySelector('.shared-screen__list')).not.toBeNull();
    // The guest's controls stay in place, named as for everyone, but disabled.
    const pills = screen.getAllByRole('button', { name: t('shared.assign') });
    expect([check('Buy wood'), ...pills].every((button) => (button as HTMLButtonElement).disabled)).toBe(
      true,
    );
    check('Buy wood')!.click();
    pills[0]!.click();
    expect(screen.queryByRole('menu')).toBeNull();
    const wood = await stored(ctx, 'wood');
    expect(wood?.completedAt ?? null).toBeNull();
    expect((await ctx.items.all()).filter((item) => item.assigneeId)).toEqual([]);
    expect(check('Buy wood')).not.toBeNull();
  });

  it('assigns an item to a member as me, and shows the assignee by name', async () => {
    const { ctx } = await mount({ items: [makeItem('seeds', { title: 'Order seeds' })] });
    const pill = await screen.findByRole('button', { name: t('shared.assign') });
    await userEvent.click(pill);
    await userEvent.click(await screen.findByRole('menuitem', { name: 'bob@example.com' }));
    await waitFor(async () =>
      expect(await stored(ctx, 'seeds')).toMatchObject({ assigneeId: 'bob', assignedById: 'me' }),
    );
    await waitFor(() =>
      expect(screen.getByRole('button', { name: t('shared.assign') }).textContent).toContain(
        'bob@example.com',
      ),
    );
  });

  it.each([
    ['the member read fails', null],
    ['the workspace lists no members', []],
  ])('shows no assignee control when %s, and lets everyone edit', async (_case, members) => {
    const { ctx } = await mount(
      { items: [makeItem('seeds', { title: 'Order seeds', assigneeId: 'ann' })] },
      { members },
    );
    await waitFor(() => expect(check('Order seeds')).not.toBeNull());
    await userEvent.click(check('Order seeds')!);
    await waitFor(async () => expect((await stored(ctx, 'seeds'))?.completedAt).toBeTruthy());
    expect(screen.queryByRole('button', { name: t('shared.assign') })).toBeNull();
    expect(screen.queryByText('Ann Lee')).toBeNull();
    expect(addField()).not.toBeNull();
  });

  it('offers those who manage the workspace to make a project or an area personal', async () => {
    const { scopeId } = await mount(OUTLINE, { role: 'admin' });
    const beds = await screen.findByRole('region', { name: 'Raised beds' });
    await userEvent.click(within(beds).getByRole('button', { name: t('entity.makePersonal') }));
    expect(fakes.makePersonal).toHaveBeenLastCalledWith(scopeId, 'projects', 'beds', 'Raised beds');
    const home = screen.getByRole('region', { name: 'Home' });
    await userEvent.click(within(home).getAllByRole('button', { name: t('entity.makePersonal') })[0]!);
    expect(fakes.makePersonal).toHaveBeenLastCalledWith(scopeId, 'areas', 'home', 'Home');
  });

  it('offers a plain member no make-personal button', async () => {
    await mount(OUTLINE, { role: 'member' });
    await screen.findByRole('region', { name: 'Raised beds' });
    expect(screen.queryByRole('button', { name: t('entity.makePersonal') })).toBeNull();
  });

  it('pins and unpins the workspace, and opens an item on its shared page', async () => {
    const { scopeId, router } = await mount(OUTLINE);
    const pin = screen.getByRole('button', { name: t('favorites.add') });
    expect(pin.getAttribute('aria-pressed')).toBe('false');
    await userEvent.click(pin);
    expect(fakes.toggle).toHaveBeenCalledWith({ kind: 'shared', id: scopeId });
    const unpin = await screen.findByRole('button', { name: t('favorites.remove') });
    expect(unpin.getAttribute('aria-pressed')).toBe('true');
    await userEvent.click(await screen.findByText('Order seeds'));
    await waitFor(() => expect(router.currentRoute.value.fullPath).toBe(`/shared/${scopeId}/item/seeds`));
  });
});

describe('SharedScreen board', () => {
  it('keeps a completed item on the board, in the column of its new state, without subtasks', async () => {
    const { ctx } = await mount(OUTLINE, { layout: 'board' });
    await waitFor(() => expect(document.querySelector('.shared-screen__board')).not.toBeNull());
    await waitFor(() => expect(check('Buy wood')).not.toBeNull());
    expect(check('Sieve compost')).toBeNull();
    expect(check('Loose subtask')).toBeNull();
    const columnOf = (title: string) => check(title)?.closest<HTMLElement>('[data-col-key]')?.dataset.colKey;
    expect(columnOf('Buy wood')).toBe(columnOf('Order seeds'));
    expect(columnOf('Done already')).not.toBe(columnOf('Order seeds'));
    await userEvent.click(check('Buy wood')!);
    await waitFor(async () => expect((await stored(ctx, 'wood'))?.completedAt).toBeTruthy());
    await waitFor(() => expect(columnOf('Buy wood')).toBe(columnOf('Done already')));
  });
});

const overlaps = (a: DOMRect, b: DOMRect) =>
  a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

/** Every box's left edge, rounded to the half pixel. */
const lefts = (elements: Element[]) =>
  new Set(elements.map((element) => Math.round(element.getBoundingClientRect().left * 2) / 2));

function expectHeaderWhole() {
  const title = screen.getByRole('heading', { level: 1 });
  const header = title.closest('header')!;
  for (const text of [title, within(header).getByText(t('shared.subtitle'))])
    expect(text.scrollWidth).toBeLessThanOrEqual(text.clientWidth);
  const lead = title.closest('.page-title-row')!.getBoundingClientRect();
  const actions = [...header.querySelectorAll<HTMLElement>('button, .shared-screen__chip')].filter(
    (element) => element.offsetParent !== null,
  );
  expect(actions.length).toBeGreaterThan(0);
  for (const action of actions) {
    const box = action.getBoundingClientRect();
    expect(overlaps(box, lead)).toBe(false);
    expect(box.right).toBeLessThanOrEqual(window.innerWidth);
  }
}

const LAYOUT_SEED: Seed = {
  ...OUTLINE,
  items: [
    ...OUTLINE.items!.map((item) =>
      item.id === 'seeds'
        ? { ...item, assigneeId: 'ann', scheduledFor: '2020-01-01' }
        : item.id === 'wood'
          ? {
              ...item,
              assigneeId: 'bob',
              title: 'Buy enough timber for all four raised beds and the compost bin',
            }
          : item,
    ),
  ],
};

describe('SharedScreen layout', () => {
  const sizes = [
    [1280, 800],
    [390, 844],
  ] as const;
  const cases = sizes.flatMap(([width, height]) => LIST_THEMES.map((theme) => ({ width, height, theme })));

  it.each(cases)(
    'draws the structured list whole at $width×$height ($theme)',
    async ({ width, height, theme }) => {
      await mount(LAYOUT_SEED, { width, theme, role: 'owner' });
      await waitFor(() =>
        expect(screen.getAllByRole('button', { name: t('shared.assign') }).length).toBeGreaterThan(3),
      );
      await page.viewport(width, height);
      expectHeaderWhole();
      const list = document.querySelector<HTMLElement>('.shared-screen__list')!;
      const rows = [...list.querySelectorAll('.shared-row')];
      expect(lefts(rows.map((row) => row.querySelector('.shared-row__check')!)).size).toBe(1);
      expect(lefts(rows.map((row) => row.querySelector('.shared-row__title')!)).size).toBe(1);
      const rights = new Set(
        rows.map((row) =>
          Math.round(row.querySelector('.shared-row__assignee')!.getBoundingClientRect().right),
        ),
      );
      expect(rights.size).toBe(1);
      for (const row of rows) {
        const title = row.querySelector<HTMLElement>('.shared-row__title')!.getBoundingClientRect();
        const pill = row.querySelector<HTMLElement>('.shared-row__assignee')!.getBoundingClientRect();
        expect(overlaps(title, pill)).toBe(false);
        expect(row.getBoundingClientRect().right).toBeLessThanOrEqual(window.innerWidth);
      }
      // The marker of an unassigned row stands out from the page as a control does.
      const nobody = getComputedStyle(list.querySelector('.shared-row__nobody')!);
      const ground = getComputedStyle(document.body).backgroundColor;
      expect(contrast(nobody.borderTopColor, ground)).toBeGreaterThanOrEqual(3);
      const form = document.querySelector('.shared-screen__add form')!.getBoundingClientRect();
      expect(form.left).toBeLessThanOrEqual(rows[0]!.getBoundingClientRect().left + 0.5);
      expect(form.right).toBeLessThanOrEqual(window.innerWidth);
      await page.screenshot({ path: `../../../../build/screens/w2fix/shared-list-${width}-${theme}.png` });
    },
  );

  it.each(cases)(
    'draws the board within the window at $width×$height ($theme)',
    async ({ width, height, theme }) => {
      await mount(LAYOUT_SEED, { width, theme, layout: 'board' });
      await waitFor(() => expect(check('Order seeds')).not.toBeNull());
      await page.viewport(width, height);
      expectHeaderWhole();
      const board = document.querySelector<HTMLElement>('.shared-screen__board')!.getBoundingClientRect();
      expect(board.height).toBeGreaterThanOrEqual(24 * 16 - 0.5);
      const cards = [...document.querySelectorAll('.shared-row')];
      for (const card of cards) {
        const title = card.querySelector('.shared-row__title')!.getBoundingClientRect();
        const pill = card.querySelector('.shared-row__assignee')?.getBoundingClientRect();
        if (pill) expect(overlaps(title, pill)).toBe(false);
      }
      await page.screenshot({ path: `../../../../build/screens/w2fix/shared-board-${width}-${theme}.png` });
    },
  );

  it.each(LIST_THEMES)(
    'gives the title and the row titles the width of a phone, the pills showing avatars alone (%s)',
    async (theme) => {
      const name = 'Shared: Trip to the northern lakes';
      const train = makeItem('train', { title: 'Book the night train to Vienna', assigneeId: 'ann' });
      await mount({ ...LAYOUT_SEED, items: [...LAYOUT_SEED.items!, train] }, { width: 390, theme, name });
      await waitFor(() =>
        expect(screen.getAllByRole('button', { name: t('shared.assign') }).length).toBeGreaterThan(3),
      );
      expectHeaderWhole();
      const title = screen.getByRole('heading', { level: 1, name });
      const header = title.closest('header')!;
      expect(title.closest('.page-title-row')!.getBoundingClientRect().width).toBeGreaterThan(
        header.clientWidth * 0.8,
      );
      const row = check(train.title)!.closest<HTMLElement>('.shared-row')!;
      const rowTitle = row.querySelector<HTMLElement>('.shared-row__title')!;
      expect(rowTitle.scrollWidth).toBeLessThanOrEqual(rowTitle.clientWidth);
      const pill = within(row).getByRole('button', { name: t('shared.assign') });
      expect(pill.getBoundingClientRect().width).toBeLessThanOrEqual(28);
      expect(within(pill).getByTitle('Ann Lee')).toBeTruthy();
      await page.screenshot({ path: `../../../../build/screens/w2fix/shared-phone-${theme}.png` });
    },
  );

  it.each(LIST_THEMES)('draws the empty workspace and the guest view (%s)', async (theme) => {
    await mount({}, { theme });
    await screen.findByRole('heading', { name: t('shared.empty') });
    expectHeaderWhole();
    await page.screenshot({ path: `../../../../build/screens/w2fix/shared-empty-1280-${theme}.png` });
    cleanup();
    await mount(LAYOUT_SEED, { theme, myRole: 'guest', width: 390 });
    await waitFor(() => expect(addField()).toBeNull());
    await waitFor(() => expect(check('Order seeds')).not.toBeNull());
    expectHeaderWhole();
    await page.screenshot({ path: `../../../../build/screens/w2fix/shared-guest-390-${theme}.png` });
  });
});
