import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { richTextToPlain, setEngine, useCommentsStore, type Comment, type RichTextDoc } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useIdentity } from '@sync';
import { paintPage, resetPage } from '../../testing/browserPage';
import ItemActivity from './ItemActivity.vue';

const { t, setLocale } = useI18n();
const engines = useTestEngines();

beforeAll(() => setLocale('en'));
afterEach(() => {
  cleanup();
  resetPage();
  vi.restoreAllMocks();
});

const doc = (text: string): RichTextDoc => ({
  type: 'doc',
  content: [{ type: 'paragraph', content: [{ type: 'text', text }] }],
});

function comment(id: string, authorId: string, text: string, extra: Partial<Comment> = {}): Comment {
  return {
    id,
    itemId: 'i1',
    parentId: null,
    authorId,
    body: doc(text),
    createdAt: `2026-01-0${id.slice(-1)}T10:00:00.000Z`,
    updatedAt: '2026-01-01T10:00:00.000Z',
    ...extra,
  } as Comment;
}

async function mount(rows: Comment[]) {
  await paintPage('light', 1280);
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  for (const row of rows) await engine.ctx.comments.put(row);
  const store = useCommentsStore();
  await store.reload();
  render(ItemActivity, { props: { item: makeItem('i1') }, global: { plugins: [pinia] } });
  return { store };
}

const me = () => useIdentity().meId.value;
const editors = async () => {
  await waitFor(
    () => expect(document.querySelectorAll('[contenteditable="true"]').length).toBeGreaterThan(0),
    { timeout: 10_000 },
  );
  return [...document.querySelectorAll<HTMLElement>('[contenteditable="true"]')];
};
const composer = async () => (await editors()).at(-1)!;
const sendButton = () =>
  screen.getAllByRole<HTMLButtonElement>('button', { name: t('comments.send') }).at(-1)!;
const entryOf = (text: string) => screen.getByText(text).closest('li') as HTMLElement;
async function openMenu(text: string) {
  const entry = entryOf(text);
  await userEvent.hover(entry);
  await userEvent.click(within(entry).getByRole('button', { name: t('common.menu') }));
}

describe('ItemActivity', () => {
  it('posts a comment and comes back empty; a failed post keeps the text and says so in the console', async () => {
    const { store } = await mount([]);
    expect(sendButton().disabled).toBe(true);
    await userEvent.click(await composer());
    await userEvent.keyboard('   ');
    expect(sendButton().disabled).toBe(true);
    await userEvent.keyboard('Looks good');
    await waitFor(() => expect(sendButton().disabled).toBe(false));
    await userEvent.click(sendButton());
    await waitFor(() =>
      expect(store.byItem('i1').map((row) => richTextToPlain(row.body).trim())).toEqual(['Looks good']),
    );
    await waitFor(async () => expect((await composer()).textContent).toBe(''));

    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(store, 'add').mockRejectedValueOnce(new Error('offline'));
    await userEvent.click(await composer());
    await userEvent.keyboard('Second');
    await waitFor(() => expect(sendButton().disabled).toBe(false));
    await userEvent.click(sendButton());
    await waitFor(() => expect(logged).toHaveBeenCalledWith('[comments] failed to post', expect.any(Error)));
    expect((await composer()).textContent).toBe('Second');
  });

  it('gives only own comments a menu and marks an edited one', async () => {
    await mount([
      comment('c1', me(), 'Mine'),
      comment('c2', 'other-member-id', 'Theirs', { editedAt: '2026-01-03T10:00:00.000Z' }),
    ]);
    await screen.findByText('Theirs');
    expect(within(entryOf('Mine')).queryByRole('button', { name: t('common.menu') })).not.toBeNull();
    expect(within(entryOf('Theirs')).queryByRole('button', { name: t('common.menu') })).toBeNull();
    expect(entryOf('Theirs').textContent).toContain(` · ${t('comments.edited')}`);
    expect(entryOf('Mine').textContent).not.toContain(t('comments.edited'));
    expect(within(entryOf('Theirs')).getByText('other-me')).toBeTruthy();
  });

  it('abandons the first edit when Edit is chosen on another comment', async () => {
    const { store } = await mount([comment('c1', me(), 'First'), comment('c2', me(), 'Second')]);
    await screen.findByText('Second');
    await openMenu('First');
    await userEvent.click(await screen.findByRole('menuitem', { name: t('comments.edit') }));
    await waitFor(() => expect(screen.getByRole('button', { name: t('common.save') })).toBeTruthy());
    await openMenu('Second');
    await userEvent.click(await screen.findByRole('menuitem', { name: t('comments.edit') }));
    await waitFor(() => expect(screen.getAllByRole('button', { name: t('common.save') })).toHaveLength(1));
    expect(within(entryOf('First')).queryByRole('button', { name: t('common.save') })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: t('common.cancel') }));
    expect(store.byItem('i1').every((row) => !row.editedAt)).toBe(true);
  });

  it('removes a comment once the deletion is confirmed', async () => {
    const { store } = await mount([comment('c1', me(), 'Remove me')]);
    await screen.findByText('Remove me');
    await openMenu('Remove me');
    await userEvent.click(await screen.findByRole('menuitem', { name: t('common.delete') }));
    const dialog = await screen.findByRole('alertdialog');
    expect(within(dialog).getByText(t('comments.confirmDelete'))).toBeTruthy();
    await userEvent.click(within(dialog).getByRole('button', { name: t('common.delete') }));
    await waitFor(() => expect(store.byItem('i1')).toHaveLength(0));
  });
});
