import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { defineComponent, h, nextTick } from 'vue';
import { RouterView } from 'vue-router';
import {
  richTextToPlain,
  setEngine,
  useCommentsStore,
  useItemsStore,
  useProjectsStore,
  type Comment,
  type Item,
  type Project,
  type RichTextDoc,
} from '@core';
import { makeItem, makeProject, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useOverlays, useToast } from '@shell';
import { useSession } from '@sync';
import { PRIORITY_COLORS } from '../pickers/priorities';
import { paintPage, resetPage, screenshot, THEMES } from '../testing/browserPage';
import ItemPage from './ItemPage.vue';

const { t, setLocale } = useI18n();
const engines = useTestEngines();

beforeAll(() => setLocale('en'));
afterEach(() => {
  cleanup();
  resetPage();
  useToast().toasts.splice(0);
  vi.restoreAllMocks();
});

async function mountPage(rows: Item[], path = '/item/i1', projects: Project[] = [], topBar = false) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  for (const row of rows) await engine.ctx.items.put(row);
  for (const row of projects) await engine.ctx.projects.put(row);
  if (projects.length > 0) await useProjectsStore().reload();
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', name: 'today', component: { render: () => h('p', 'today') } },
      { path: '/other', name: 'other', component: { render: () => h('p', 'other') } },
      {
        path: '/item/:id',
        name: 'item',
        component: ItemPage,
        props: (to) => ({ itemId: String(to.params.id) }),
      },
    ],
  });
  await router.push('/');
  await router.push(path);
  // The phone frame's top bar offers the page this slot for its actions.
  const Host = defineComponent({
    setup: () => () => [
      topBar ? h('div', { id: 'mobile-topbar-actions' }) : null,
      h('div', { class: 'test-scroller', style: 'height: 100vh; overflow: auto' }, [h(RouterView)]),
    ],
  });
  render(Host, { global: { plugins: [pinia, router] } });
  return { engine, items, router };
}

const titleField = () =>
  screen.findByRole<HTMLTextAreaElement>('textbox', { name: t('itemDetail.untitled') });
const bodyField = async () => {
  await waitFor(
    () => expect(document.querySelector('.cvn-item-page__body [contenteditable="true"]')).not.toBeNull(),
    { timeout: 10_000 },
  );
  return document.querySelector<HTMLElement>('.cvn-item-page__body [contenteditable="true"]')!;
};

describe('ItemPage title', () => {
  it('writes each input at once and Enter inserts no line break', async () => {
    const { items } = await mountPage([makeItem('i1', { title: 'Call' })]);
    const field = await titleField();
    await userEvent.click(field);
    await userEvent.keyboard('{End} Ada');
    await waitFor(() => expect(items.byId.get('i1')?.title).toBe('Call Ada'));
    await userEvent.keyboard('{Enter}');
    expect(field.value).toBe('Call Ada');
  });

  it('writes no blank draft and shows the stored title again on blur', async () => {
    const { items } = await mountPage([makeItem('i1', { title: 'Call' })]);
    const update = vi.spyOn(items, 'update');
    const field = await titleField();
    await userEvent.clear(field);
    await userEvent.keyboard('   ');
    expect(update).not.toHaveBeenCalled();
    field.blur();
    await waitFor(() => expect(field.value).toBe('Call'));
  });

  it('is as tall as its text when it mounts and when the window narrows', async () => {
    await paintPage('light', 1280);
    const title = Array.from({ length: 12 }, (_, index) => `Reconcile the ledger of branch ${index}`).join(
      ' ',
    );
    await mountPage([makeItem('i1', { title })]);
    const field = await titleField();
    const fits = () => {
      const height = field.getBoundingClientRect().height;
      expect(height).toBeGreaterThanOrEqual(field.scrollHeight);
      return height;
    };
    await waitFor(() => expect(fits()).toBeGreaterThan(60));
    const wide = fits();
    await paintPage('light', 390);
    await waitFor(() => expect(fits()).toBeGreaterThan(wide));
  });

  it('keeps every keystroke while slow writes and other updates of the item land', async () => {
    const { items } = await mountPage([makeItem('i1', { title: '' })]);
    const write = items.update;
    vi.spyOn(items, 'update').mockImplementation(async (id, patch, options) => {
      await new Promise((done) => setTimeout(done, 60));
      return write(id, patch, options);
    });
    const field = await titleField();
    await userEvent.click(field);
    for (const key of ['a', 'b', 'c']) {
      await userEvent.keyboard(key);
      await write('i1', { tags: [key] });
    }
    expect(field.value).toBe('abc');
    await waitFor(() => expect(items.byId.get('i1')?.title).toBe('abc'));
    expect(field.value).toBe('abc');
  });
});

describe('ItemPage body', () => {
  it('stores the body before the route changes', async () => {
    const { items, router } = await mountPage([makeItem('i1')]);
    await userEvent.click(await bodyField());
    await userEvent.keyboard('Remember the milk');
    await router.push('/other');
    expect(router.currentRoute.value.path).toBe('/other');
    expect(richTextToPlain(items.byId.get('i1')?.body)).toBe('Remember the milk');
  });

  it('stays on the page and says so when the save fails, and cancels unloading while the text waits', async () => {
    const { items, router } = await mountPage([makeItem('i1')]);
    const unload = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(unload()).toBe(false);
    vi.spyOn(items, 'update').mockRejectedValue(new Error('disk full'));
    await userEvent.click(await bodyField());
    await userEvent.keyboard('Draft');
    expect(unload()).toBe(true);
    await router.push('/other');
    expect(router.currentRoute.value.path).toBe('/item/i1');
    expect(useToast().toasts.map((toast) => toast.message)).toContain(t('recovery.saveFailed'));
    expect(unload()).toBe(true);
  });
});

describe('ItemPage states', () => {
  it('shows only the close button and the not-found text until the store holds the item', async () => {
    const { engine, items } = await mountPage([], '/item/late');
    expect(await screen.findByText(t('sharedItem.notFound'))).toBeTruthy();
    expect(screen.getAllByRole('button').map((button) => button.getAttribute('aria-label'))).toEqual([
      t('common.close'),
    ]);
    await engine.ctx.items.put(makeItem('late', { title: 'Arrived' }));
    await items.reload();
    expect((await titleField()).value).toBe('Arrived');
    expect(screen.queryByText(t('sharedItem.notFound'))).toBeNull();
  });

  it('hides previous and next with one sibling and disables them at the ends', async () => {
    await paintPage('light', 1280);
    await mountPage([makeItem('i1', { order: 'a' })]);
    await titleField();
    expect(screen.queryByRole('button', { name: t('usability.nextItem') })).toBeNull();
    cleanup();
    await mountPage([makeItem('i1', { order: 'a' }), makeItem('i2', { order: 'b' })]);
    await titleField();
    expect(screen.getByText('1/2')).toBeTruthy();
    expect(
      screen.getByRole<HTMLButtonElement>('button', { name: t('usability.previousItem') }).disabled,
    ).toBe(true);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: t('usability.nextItem') }).disabled).toBe(
      false,
    );
  });
});

describe('ItemPage delete', () => {
  async function deleteFromMenu() {
    (await screen.findByRole('button', { name: t('common.menu') })).focus();
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('menu');
    await userEvent.click(screen.getByRole('menuitem', { name: new RegExp(`^${t('common.delete')}`) }));
  }
  const undoToast = () => {
    const toast = useToast().toasts.find((entry) => entry.message === t('itemMenu.deleted'));
    expect(toast?.action?.label).toBe(t('command.undo'));
    return toast!;
  };

  it('goes back, and Undo brings the item back with its subtasks', async () => {
    await paintPage('light', 1280);
    const { items, router } = await mountPage([
      makeItem('i1'),
      makeItem('s1', { parentId: 'i1', title: 'Step one' }),
    ]);
    expect(await screen.findByRole('button', { name: 'Step one' })).toBeTruthy();
    await deleteFromMenu();
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/'));
    await waitFor(() => expect(items.byId.get('i1')).toBeUndefined());
    useToast().choose(undoToast().id);
    await waitFor(() => expect(items.byId.get('i1')).toBeDefined());
    expect(items.byId.get('s1')).toBeDefined();
  });

  it('leaves a newer write alone when Undo comes after it', async () => {
    await paintPage('light', 1280);
    const { items } = await mountPage([makeItem('i1'), makeItem('i2', { title: 'Other' })]);
    await deleteFromMenu();
    await waitFor(() => expect(items.byId.get('i1')).toBeUndefined());
    await items.update('i2', { title: 'Renamed' });
    const undo = vi.spyOn(items, 'undo');
    useToast().choose(undoToast().id);
    // The removal has settled: its guard runs within the next microtasks.
    for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
    expect(undo).not.toHaveBeenCalled();
    expect(items.byId.get('i1')).toBeUndefined();
    expect(items.byId.get('i2')?.title).toBe('Renamed');
  });
});

describe('ItemPage layout', () => {
  const longBody = {
    type: 'doc',
    content: Array.from({ length: 24 }, (_, index) => ({
      type: 'paragraph',
      content: [{ type: 'text', text: `Step ${index + 1}: check the figures against last quarter.` }],
    })),
  } as RichTextDoc;
  const rows = () => [
    makeItem('i1', {
      title: 'Prepare the quarterly report for the board meeting next week',
      order: 'a',
      body: longBody,
      dueAt: '2026-03-02T15:00:00.000Z',
      priority: 'high',
      tags: ['finance', 'board'],
      links: [{ uri: 'corvane:larkpage/doc/q3-report' }, { uri: 'https://www.example.test/figures' }],
    }),
    makeItem('i2', { order: 'b' }),
    makeItem('s1', { parentId: 'i1', title: 'Collect the sales figures', order: 'a' }),
    makeItem('s2', { parentId: 'i1', title: 'Draft the summary', order: 'b' }),
  ];
  const box = (selector: string) => document.querySelector<HTMLElement>(selector)!.getBoundingClientRect();
  const overlaps = (a: DOMRect, b: DOMRect) =>
    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

  async function mountLaid(width: number, theme: 'light' | 'dark', topBar = false) {
    await paintPage(theme, width);
    const page = await mountPage(rows(), '/item/i1', [], topBar);
    await titleField();
    await bodyField();
    await screen.findByRole('button', { name: 'Draft the summary' });
    const document_ = document.querySelector<HTMLElement>('.cvn-item-page')!;
    expect(document_.scrollWidth).toBeLessThanOrEqual(width);
    expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
    return page;
  }

  it.each(THEMES)(
    'at 390 px (%s) is one column, folds a long body and moves the actions to the top bar',
    async (theme) => {
      await mountLaid(390, theme, true);
      const topBar = document.getElementById('mobile-topbar-actions')!;
      await waitFor(() =>
        expect(within(topBar).getByRole('button', { name: t('common.menu') })).toBeTruthy(),
      );
      expect(within(topBar).queryByRole('button', { name: t('usability.nextItem') })).toBeNull();
      const more = await screen.findByRole('button', { name: t('itemDetail.noteMore') });
      const content = document.querySelector<HTMLElement>('.cvn-item-page__body [contenteditable]')!;
      expect(content.getBoundingClientRect().height).toBeCloseTo(196, 0);
      const [head, body, fields] = [
        '.cvn-item-page__head',
        '.cvn-item-page__body',
        '.cvn-item-page__phone-fields',
      ].map(box);
      expect(head!.bottom).toBeLessThanOrEqual(body!.top);
      expect(body!.bottom).toBeLessThanOrEqual(fields!.top);
      expect(Math.abs(head!.left - body!.left)).toBeLessThanOrEqual(1);
      // A subtask's caret stays on its title's line, at the row's end.
      const subtask = screen.getByRole('button', { name: 'Collect the sales figures' });
      const caret = subtask.querySelector('svg')!.getBoundingClientRect();
      const text = subtask.querySelector('.cvn-item-page__subtask-text')!.getBoundingClientRect();
      expect(caret.left).toBeGreaterThanOrEqual(text.right);
      expect(caret.top).toBeLessThan(text.bottom);
      expect(caret.bottom).toBeGreaterThan(text.top);
      expect(caret.right).toBeLessThanOrEqual(box('.cvn-item-page__subtask-list').right);
      await screenshot(`item-page-390-${theme}`);
      content.focus();
      await waitFor(() => expect(content.getBoundingClientRect().height).toBeGreaterThan(280));
      expect(more.textContent?.trim()).toBe(t('itemDetail.noteLess'));
    },
  );

  it('at 390 px draws the priority flag in the priority colour', async () => {
    await mountLaid(390, 'light', true);
    const row = screen.getByRole('button', { name: new RegExp(`^${t('itemRows.priority')}`) });
    const glyph = row.querySelector<HTMLElement>('.detail-row__glyph')!;
    const probe = document.createElement('span');
    probe.style.color = PRIORITY_COLORS.high;
    document.body.append(probe);
    expect(getComputedStyle(glyph).color).toBe(getComputedStyle(probe).color);
    probe.remove();
  });

  it.each(THEMES)(
    'at 390 px (%s) shows the comment thread of a shared workspace below the add rows',
    async (theme) => {
      const { state } = useSession();
      const before = { workspaceId: state.workspaceId, workspaces: state.workspaces };
      state.workspaceId = 'w1';
      state.workspaces = [{ id: 'w1', name: 'Team', kind: 'shared', role: 'member' }];
      try {
        const { engine } = await mountLaid(390, theme, true);
        await engine.ctx.comments.put({
          id: 'c1',
          itemId: 'i1',
          parentId: null,
          authorId: 'u-other',
          body: {
            type: 'doc',
            content: [
              {
                type: 'paragraph',
                content: [{ type: 'text', text: 'The figures for March are in the shared folder now.' }],
              },
            ],
          },
          createdAt: '2026-03-01T10:00:00.000Z',
          updatedAt: '2026-03-01T10:00:00.000Z',
        } as Comment);
        await useCommentsStore().reload();
        const entry = (await screen.findByText(/figures for March/)).closest('li')!;
        const activity = document.querySelector<HTMLElement>('.cvn-item-page__activity')!;
        await waitFor(() => expect(activity.querySelector('[contenteditable="true"]')).not.toBeNull(), {
          timeout: 10_000,
        });
        activity.scrollIntoView({ block: 'end' });
        const [head, adds, thread, item] = [
          box('.cvn-item-page__head'),
          box('.cvn-item-page__add-list'),
          activity.getBoundingClientRect(),
          entry.getBoundingClientRect(),
        ];
        expect(thread.top).toBeGreaterThanOrEqual(adds.bottom);
        expect(Math.abs(thread.left - head.left)).toBeLessThanOrEqual(1);
        expect(thread.right).toBeLessThanOrEqual(390);
        expect(item.left).toBeGreaterThanOrEqual(thread.left);
        expect(item.right).toBeLessThanOrEqual(thread.right);
        const composer = activity
          .querySelector<HTMLElement>('[contenteditable="true"]')!
          .getBoundingClientRect();
        expect(composer.width).toBeGreaterThan(240);
        expect(composer.right).toBeLessThanOrEqual(thread.right);
        const send = within(activity)
          .getByRole('button', { name: t('comments.send') })
          .getBoundingClientRect();
        expect(send.right).toBeLessThanOrEqual(390);
        expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(390);
        await screenshot(`item-page-390-comments-${theme}`);
      } finally {
        Object.assign(state, before);
      }
    },
  );

  it.each(THEMES)(
    'at 800 px (%s) stacks head, fields and body, the fields in one wrapping row',
    async (theme) => {
      await mountLaid(800, theme);
      const [head, properties, body] = [
        '.cvn-item-page__head',
        '.cvn-item-page__properties',
        '.cvn-item-page__body',
      ].map(box);
      expect(head!.bottom).toBeLessThanOrEqual(properties!.top);
      expect(properties!.bottom).toBeLessThanOrEqual(body!.top);
      const when = screen.getByRole('button', { name: t('itemRows.when') }).getBoundingClientRect();
      const deadline = screen
        .getByRole('button', { name: new RegExp(`^${t('itemRows.deadline')}`) })
        .getBoundingClientRect();
      expect(deadline.top).toBe(when.top);
      expect(deadline.left).toBeGreaterThan(when.right);
      expect(properties!.height).toBeLessThan(120);
      expect(screen.queryByRole('button', { name: t('itemDetail.noteMore') })).toBeNull();
      await screenshot(`item-page-800-${theme}`);
    },
  );

  it.each(THEMES)(
    'at 1280 px (%s) keeps a sticky properties column of 256 px beside the document',
    async (theme) => {
      await mountLaid(1280, theme);
      const properties = document.querySelector<HTMLElement>('.cvn-item-page__properties')!;
      const [head, column, body] = [
        '.cvn-item-page__head',
        '.cvn-item-page__properties',
        '.cvn-item-page__body',
      ].map(box);
      expect(column!.width).toBeCloseTo(256, 0);
      expect(column!.left - Math.max(head!.right, body!.right)).toBeGreaterThanOrEqual(32);
      expect(getComputedStyle(properties).borderLeftWidth).toBe('1px');
      expect(overlaps(head!, column!) || overlaps(body!, column!)).toBe(false);
      expect(head!.width).toBeLessThanOrEqual(760);
      await screenshot(`item-page-1280-${theme}`);
      const scroller = document.querySelector<HTMLElement>('.test-scroller')!;
      scroller.scrollTop = 400;
      // Read once the scroll has come to rest: mid-way the column can sit a fraction off.
      await waitFor(() => {
        expect(scroller.scrollTop).toBeGreaterThan(300);
        expect(box('.cvn-item-page__properties-inner').top).toBeCloseTo(12, 0);
      });
      await screenshot(`item-page-1280-${theme}-scrolled`);
    },
  );
});

describe('ItemPage fields', () => {
  it('names its controls and writes a field chosen from its menu', async () => {
    await paintPage('light', 1280);
    const { items } = await mountPage([
      makeItem('i1', {
        title: 'Water the plants',
        priority: 'high',
        tags: ['home'],
        links: [{ uri: 'https://example.test/care' }],
      }),
    ]);
    await titleField();
    expect(
      screen.getByRole('button', { name: t('a11y.completeItem', { title: 'Water the plants' }) }),
    ).toBeTruthy();
    expect(screen.getByRole('button', { name: t('common.menu') })).toBeTruthy();
    expect(screen.getByRole('button', { name: t('itemDetail.linkRemove') })).toBeTruthy();
    const priority = screen.getByRole('button', { name: `${t('itemRows.priority')}: ${t('priority.high')}` });
    expect(screen.getByRole('button', { name: `${t('itemRows.tags')}: #home` })).toBeTruthy();
    await userEvent.click(priority);
    await userEvent.click(await screen.findByRole('menuitem', { name: t('priority.urgent') }));
    await waitFor(() => expect(items.byId.get('i1')?.priority).toBe('urgent'));
    // The closing menu keeps the rest of the page hidden until it is gone.
    await userEvent.click(await screen.findByRole('button', { name: `${t('itemRows.tags')}: #home` }));
    expect(await screen.findByRole('button', { name: t('tags.remove', { tag: 'home' }) })).toBeTruthy();
    await userEvent.keyboard('Garden{Enter}');
    await waitFor(() => expect(items.byId.get('i1')?.tags).toEqual(['home', 'Garden']));
  });

  it.each([
    { field: 'itemRows.status', role: 'menu' },
    { field: 'itemRows.when', role: 'dialog' },
    { field: 'itemRows.deadline', role: 'dialog' },
    { field: 'itemRows.reminder', role: 'dialog' },
    { field: 'itemRows.repeat', role: 'menu' },
    { field: 'itemRows.place', role: 'menu' },
    { field: 'itemRows.priority', role: 'menu' },
    { field: 'itemRows.tags', role: 'dialog' },
    { field: 'itemRows.type', role: 'menu' },
  ] as const)('$field closes on Escape with the focus back on it', async ({ field, role }) => {
    await paintPage('light', 1280);
    await mountPage([makeItem('i1', { projectId: 'p1', state: 'todo' })], '/item/i1', [
      makeProject('p1', { name: 'Launch', workflowId: 'linear' }),
    ]);
    await titleField();
    const trigger = screen
      .getAllByRole('button')
      .find((button) =>
        (button.getAttribute('aria-label') ?? button.textContent ?? '').trim().startsWith(t(field)),
      )!;
    trigger.focus();
    await userEvent.keyboard('{Enter}');
    expect(await screen.findByRole(role)).toBeTruthy();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole(role)).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });
});

describe('ItemPage menu', () => {
  it.each([1280, 390])('opens the text history from the menu at %i px', async (width) => {
    await paintPage('light', width);
    await mountPage([makeItem('i1', { title: 'Letter' })]);
    await titleField();
    await userEvent.click(screen.getByRole('button', { name: t('common.menu') }));
    const entry =
      width < 768
        ? await screen.findByRole('button', { name: new RegExp(t('itemMenu.more')) })
        : await screen.findByRole('menuitem', { name: new RegExp(`^${t('recovery.textHistory')}`) });
    await userEvent.click(entry);
    if (width < 768)
      await userEvent.click(
        await screen.findByRole('button', { name: new RegExp(t('recovery.textHistory')) }),
      );
    expect(await screen.findByRole('dialog', { name: t('recovery.textHistory') })).toBeTruthy();
  });
});

describe('ItemPage subtasks', () => {
  it('only focuses the open composer on Add, and hands its text to Quick Add', async () => {
    await paintPage('light', 1280);
    await mountPage([makeItem('i1', { projectId: null, areaId: 'a1' })]);
    await titleField();
    const add = screen.getByRole('button', { name: t('itemRows.subtask') });
    await userEvent.click(add);
    const input = await screen.findByRole('textbox', { name: t('composer.subtaskPlaceholder') });
    await userEvent.keyboard('Buy soil');
    // Pressed while the composer keeps the focus (a pointer press would move it and close the composer).
    add.click();
    await nextTick();
    expect(document.activeElement).toBe(input);
    expect(screen.getAllByRole('textbox', { name: t('composer.subtaskPlaceholder') })).toHaveLength(1);
    const overlays = useOverlays();
    const quickAdd = vi.spyOn(overlays, 'openQuickAdd');
    const composer = document.querySelector('.cvn-item-page__composer')!;
    await userEvent.click(
      within(composer as HTMLElement).getByRole('button', { name: t('composer.openDialog') }),
    );
    expect(quickAdd).toHaveBeenCalledWith({
      parentId: 'i1',
      projectId: null,
      areaId: 'a1',
      title: 'Buy soil',
    });
  });
});
