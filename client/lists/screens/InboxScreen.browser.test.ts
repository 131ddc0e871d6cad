import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { getEngine, setEngine, todayKey, useItemsStore, type Item } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';
import InboxScreen from './InboxScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

afterEach(() => {
  cleanup();
  resetListPage();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  localStorage.clear();
});

const yesterday = () => new Date(Date.now() - 86_400_000).toISOString();

/** The Inbox over the rows; `read: false` mounts it before the items store has read them. */
async function mountInbox(rows: Item[], { read = true } = {}) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany(rows);
  const items = useItemsStore();
  if (read) await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/inbox');
  render(InboxScreen, { global: { plugins: [pinia, router] } });
  return { items, router };
}

const stored = (id: string) => getEngine().ctx.items.get(id);
const rowOf = (title: string) => screen.getByRole('listitem', { name: title });

describe('InboxScreen', () => {
  it('lists captures without a place, and leaves out dated, someday, completed and placed ones', async () => {
    await mountInbox([
      makeItem('a', { title: 'Loose capture', order: 'a' }),
      makeItem('b', { title: 'Only a deadline', dueAt: yesterday(), order: 'b' }),
      makeItem('c', { title: 'Some day', someday: true, order: 'c' }),
      makeItem('d', { title: 'Done already', completedAt: yesterday(), order: 'd' }),
      makeItem('e', { title: 'Filed', projectId: 'p1', order: 'e' }),
      makeItem('f', { title: '<b>x</b>', order: 'f' }),
    ]);
    const list = await screen.findByRole('list', { name: t('nav.inbox') });
    expect(list.hasAttribute('data-list')).toBe(true);
    expect(list.hasAttribute('data-scroll-root')).toBe(true);
    const titles = within(list)
      .getAllByRole('listitem')
      .map((row) => row.textContent?.trim());
    expect(titles).toEqual(['Loose capture', '<b>x</b>']);
    expect(list.querySelector('b')).toBeNull();
  });

  it('says the Inbox is empty only once its rows have been read', async () => {
    const { items } = await mountInbox([], { read: false });
    await screen.findByRole('list', { name: t('nav.inbox') });
    expect(screen.queryByText(t('inbox.emptyTitle'))).toBeNull();
    await items.reload();
    await screen.findByText(t('inbox.emptyTitle'));
  });

  it('a project takes a row out, and clearing it does not bring it back', async () => {
    const { items } = await mountInbox([makeItem('a', { title: 'Capture', order: 'a' })]);
    await screen.findByRole('listitem', { name: 'Capture' });
    await items.update('a', { projectId: 'p1' });
    await waitFor(() => expect(screen.queryByRole('listitem', { name: 'Capture' })).toBeNull());
    await items.update('a', { projectId: null });
    await items.reload();
    expect(screen.queryByRole('listitem', { name: 'Capture' })).toBeNull();
  });

  it('T schedules the focused row for today; arrows move the focus; Delete removes with undo', async () => {
    const { items } = await mountInbox([
      makeItem('a', { title: 'First', order: 'a' }),
      makeItem('b', { title: 'Second', order: 'b' }),
      makeItem('c', { title: 'Third', order: 'c' }),
    ]);
    const first = await screen.findByRole('listitem', { name: 'First' });
    first.focus();
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(rowOf('Second'));
    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toBe(first);
    await userEvent.keyboard('t');
    await waitFor(async () => expect((await stored('a'))?.scheduledFor).toBe(todayKey()));
    await waitFor(() => expect(screen.queryByRole('listitem', { name: 'First' })).toBeNull());
    // The focused row handed the focus to the next one as it left.
    await waitFor(() => expect(document.activeElement).toBe(rowOf('Second')));
    rowOf('Third').focus();
    await userEvent.keyboard('{Delete}');
    await waitFor(() => expect(toasts.toasts.at(-1)?.message).toBe(t('itemMenu.deleted')));
    await waitFor(() => expect(document.activeElement).toBe(rowOf('Second')));
    await waitFor(() => expect(items.inbox.some((item) => item.id === 'c')).toBe(false));
  });

  it('Space starts the grace period: the row turns pending, then leaves completed', async () => {
    await mountInbox([makeItem('a', { title: 'Finish me', order: 'a' })]);
    const row = await screen.findByRole('listitem', { name: 'Finish me' });
    // Recorded as it happens: on a busy machine the key press may return after the grace has run out.
    let pendingSeen = false;
    const watch = new MutationObserver(() => {
      if (row.classList.contains('row-complete-pending')) pendingSeen = true;
    });
    watch.observe(row, { attributes: true, attributeFilter: ['class'] });
    row.focus();
    await userEvent.keyboard(' ');
    await waitFor(() => expect(pendingSeen).toBe(true));
    watch.disconnect();
    await waitFor(async () => expect((await stored('a'))?.completedAt).toBeTruthy(), { timeout: 3_000 });
    await waitFor(() => expect(screen.queryByRole('listitem', { name: 'Finish me' })).toBeNull());
  });

  it('Ctrl+ArrowDown moves the row past its neighbour and keeps the focus on it', async () => {
    await mountInbox([
      makeItem('a', { title: 'One', order: 'a' }),
      makeItem('b', { title: 'Two', order: 'b' }),
      makeItem('c', { title: 'Three', order: 'c' }),
    ]);
    (await screen.findByRole('listitem', { name: 'One' })).focus();
    await userEvent.keyboard('{Control>}{ArrowDown}{/Control}');
    await waitFor(() =>
      expect(screen.getAllByRole('listitem').map((row) => row.textContent?.trim())).toEqual([
        'Two',
        'One',
        'Three',
      ]),
    );
    await waitFor(() => expect(document.activeElement).toBe(rowOf('One')));
    await userEvent.keyboard('{Control>}{ArrowDown}{/Control}');
    await userEvent.keyboard('{Control>}{ArrowDown}{/Control}');
    await waitFor(() =>
      expect(screen.getAllByRole('listitem').map((row) => row.textContent?.trim())).toEqual([
        'Two',
        'Three',
        'One',
      ]),
    );
    const [one, three] = await Promise.all([stored('a'), stored('c')]);
    expect(one!.order > three!.order).toBe(true);
  });

  it('the empty state opens the composer, and Enter adds a row at the end of the inbox', async () => {
    await mountInbox([]);
    await userEvent.click(await screen.findByRole('button', { name: t('common.addTask') }));
    const input = await screen.findByRole('textbox');
    await userEvent.type(input, 'Brand new{Enter}');
    await screen.findByRole('listitem', { name: 'Brand new' });
    await userEvent.keyboard('{Escape}');
    expect(toasts.toasts.some((toast) => toast.message === t('composer.savedElsewhere'))).toBe(false);
  });

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'draws rows with chips inside their box (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      await mountInbox([
        makeItem('a', {
          title: 'Pay the electricity bill before the office closes today',
          order: 'a',
          inbox: true,
          dueAt: '2000-01-01T09:00:00.000Z',
          priority: 'high',
          tags: ['home', 'money', 'bills', 'urgent', 'later'],
        }),
        makeItem('b', {
          title: 'Read the long proposal',
          order: 'b',
          body: {
            type: 'doc',
            content: [
              { type: 'paragraph', content: [{ type: 'text', text: 'First part.' }] },
              { type: 'paragraph', content: [{ type: 'text', text: 'Second part.' }] },
            ],
          },
        }),
        makeItem('c', { title: 'Plain capture', order: 'c' }),
      ]);
      const rows = await screen.findAllByRole('listitem');
      expect(rows).toHaveLength(3);
      expect(screen.getByText('+2')).toBeTruthy();
      // Rows off screen keep a placeholder height until the first frame lays them out.
      await waitFor(() => {
        const tops = rows.map((row) => row.getBoundingClientRect());
        for (let index = 1; index < tops.length; index += 1)
          expect(tops[index]!.top).toBeGreaterThanOrEqual(tops[index - 1]!.bottom - 0.5);
      });
      const boxes = rows.map((row) => row.getBoundingClientRect());
      const deadline = rows[0]!.querySelector<HTMLElement>('.item-row__chip.is-late');
      expect(deadline).not.toBeNull();
      for (const [index, row] of rows.entries())
        for (const chip of row.querySelectorAll<HTMLElement>('.item-row__chip')) {
          const box = chip.getBoundingClientRect();
          if (box.width === 0) continue;
          expect(box.right).toBeLessThanOrEqual(boxes[index]!.right + 0.5);
          expect(box.bottom).toBeLessThanOrEqual(boxes[index]!.bottom + 0.5);
        }
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      // On a narrow window the marks follow the title's last word, on its last line.
      for (const row of rows.slice(0, 2)) {
        const marks = [...row.querySelectorAll<Element>('.item-row__narrow-mark')];
        expect(marks).toHaveLength(1);
        const mark = marks[0]!.getBoundingClientRect();
        if (width >= 768) {
          expect(mark.width).toBe(0);
          continue;
        }
        const lines = [...row.querySelector('.item-row__title')!.getClientRects()];
        const last = lines.at(-1)!;
        expect(mark.left - last.right).toBeGreaterThanOrEqual(0);
        expect(mark.left - last.right).toBeLessThanOrEqual(10);
        expect(mark.top).toBeGreaterThanOrEqual(last.top - 0.5);
        expect(mark.bottom).toBeLessThanOrEqual(last.bottom + 0.5);
      }
      await listScreenshot(`inbox-${width}-${theme}`);
    },
  );
});
