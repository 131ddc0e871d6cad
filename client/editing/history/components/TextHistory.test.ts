// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/vue';
import type { Revision, RichTextDoc } from '@core';
import { makeItem, richTextDoc, useStoreEngines, type TestEngine } from '@core/testing';
import { useI18n } from '@i18n';
import TextHistory from './TextHistory.vue';

const { t, setLocale } = useI18n();
const newEngine = useStoreEngines();

beforeAll(() => setLocale('en'));
afterEach(() => cleanup());

function revision(itemId: string, n: number, extra: Partial<Revision> = {}): Revision {
  // Earlier than the engine's clock, so a revision written by a restore is the newest.
  const at = new Date(Date.UTC(2024, 0, 1, 9, n)).toISOString();
  return {
    id: `${itemId}:r${n}`,
    recordId: itemId,
    sourceTable: 'items',
    body: richTextDoc(`version ${n}`),
    sourceUpdatedAt: at,
    createdAt: at,
    updatedAt: at,
    reason: 'edit',
    ...extra,
  };
}

async function seed(engine: TestEngine, itemId: string, revisions: number, body = richTextDoc('current')) {
  await engine.ctx.db.items.put(makeItem(itemId, { body }));
  await engine.ctx.db.revisions.bulkPut(Array.from({ length: revisions }, (_, n) => revision(itemId, n)));
}

const entries = () => screen.queryAllByRole('button', { name: /version \d+/ });

describe('TextHistory inline', () => {
  it('counts all 45 revisions from the start and lists 20, 40, then 45', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 45);
    // A comment's revisions are never listed.
    await engine.ctx.db.revisions.put(revision('i1', 50, { id: 'c:1', sourceTable: 'comments' }));
    render(TextHistory, { props: { itemId: 'i1' } });
    await screen.findByText(`${t('recovery.textHistory')} · 45`);
    expect(entries()).toHaveLength(20);
    expect(entries()[0]!.textContent).toContain('version 44');
    await fireEvent.click(screen.getByRole('button', { name: t('recovery.more') }));
    await waitFor(() => expect(entries()).toHaveLength(40));
    await fireEvent.click(screen.getByRole('button', { name: t('recovery.more') }));
    await waitFor(() => expect(entries()).toHaveLength(45));
    expect(screen.queryByRole('button', { name: t('recovery.more') })).toBeNull();
  });

  it('shows nothing for an item without revisions', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 0);
    await seed(engine, 'i2', 1);
    const { container } = render(TextHistory, { props: { itemId: 'i1' } });
    // A history opened after it reads the same database after it: once that one shows, this one
    // has read its own.
    render(TextHistory, { props: { itemId: 'i2' } });
    await screen.findByText(`${t('recovery.textHistory')} · 1`);
    expect(container.textContent?.trim()).toBe('');
  });

  it('restores a version, after which the replaced body is listed first', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 3);
    const beforeRestore = vi.fn(async () => undefined);
    render(TextHistory, { props: { itemId: 'i1', beforeRestore } });
    await fireEvent.click(await screen.findByRole('button', { name: /version 1/ }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('version 1')).toBeTruthy();
    await fireEvent.click(within(dialog).getByRole('button', { name: t('recovery.restoreVersion') }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(beforeRestore).toHaveBeenCalledOnce();
    expect((await engine.ctx.db.items.get('i1'))?.body).toEqual(richTextDoc('version 1'));
    await waitFor(() => expect(screen.getAllByRole('listitem')[0]?.textContent).toContain('current'));
  });

  it('opens versions read-only but never restores', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 2);
    render(TextHistory, { props: { itemId: 'i1', readonly: true } });
    await fireEvent.click(await screen.findByRole('button', { name: /version 0/ }));
    const button = within(await screen.findByRole('dialog')).getByRole('button', {
      name: t('recovery.restoreVersion'),
    });
    expect((button as HTMLButtonElement).disabled).toBe(true);
  });

  it('keeps the body when beforeRestore fails and says so', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 2);
    render(TextHistory, {
      props: { itemId: 'i1', beforeRestore: () => Promise.reject(new Error('offline')) },
    });
    await fireEvent.click(await screen.findByRole('button', { name: /version 0/ }));
    const dialog = await screen.findByRole('dialog');
    await fireEvent.click(within(dialog).getByRole('button', { name: t('recovery.restoreVersion') }));
    await within(dialog).findByText(t('recovery.failed'));
    expect((await engine.ctx.db.items.get('i1'))?.body).toEqual(richTextDoc('current'));
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('cannot be dismissed while a restore runs', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 2);
    let release: () => void = () => undefined;
    const beforeRestore = () => new Promise<void>((resolve) => (release = resolve));
    render(TextHistory, { props: { itemId: 'i1', beforeRestore } });
    await fireEvent.click(await screen.findByRole('button', { name: /version 0/ }));
    const dialog = await screen.findByRole('dialog');
    await fireEvent.click(within(dialog).getByRole('button', { name: t('recovery.restoreVersion') }));
    await fireEvent.keyDown(dialog, { key: 'Escape' });
    await fireEvent.click(within(dialog).getByRole('button', { name: t('common.close') }));
    expect(screen.getByRole('dialog')).toBeTruthy();
    release();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('says so when the list cannot be read, and Retry reads it again', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 2);
    const where = vi.spyOn(engine.ctx.db.revisions, 'where').mockImplementationOnce(() => {
      throw new Error('storage gone');
    });
    render(TextHistory, { props: { itemId: 'i1' } });
    expect((await screen.findByRole('alert')).textContent).toContain(t('recovery.failed'));
    await fireEvent.click(screen.getByRole('button', { name: t('command.retry') }));
    await screen.findByText(`${t('recovery.textHistory')} · 2`);
    expect(screen.queryByRole('alert')).toBeNull();
    where.mockRestore();
  });

  it('switched to another item mid-load shows only the second item', async () => {
    const engine = newEngine();
    await seed(engine, 'a', 3);
    await engine.ctx.db.items.put(makeItem('b', { body: richTextDoc('b now') }));
    await engine.ctx.db.revisions.put(revision('b', 30, { body: richTextDoc('only b') }));
    const view = render(TextHistory, { props: { itemId: 'a' } });
    await view.rerender({ itemId: 'b' });
    await screen.findByText(`${t('recovery.textHistory')} · 1`);
    expect(screen.queryByText(/version/)).toBeNull();
    expect(screen.getByRole('button', { name: /only b/ })).toBeTruthy();
  });
});

describe('TextHistory dialog', () => {
  it('shows the empty text for an item without revisions', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 0);
    render(TextHistory, { props: { itemId: 'i1', mode: 'dialog', open: true } });
    await screen.findByText(t('recovery.noTextHistory'));
  });

  it('goes back from a version to the list and closes after a restore', async () => {
    const engine = newEngine();
    await seed(engine, 'i1', 2);
    const onClose = vi.fn();
    render(TextHistory, { props: { itemId: 'i1', mode: 'dialog', open: true, onClose } });
    await fireEvent.click(await screen.findByRole('button', { name: /version 0/ }));
    await fireEvent.click(screen.getByRole('button', { name: t('common.back') }));
    await fireEvent.click(await screen.findByRole('button', { name: /version 1/ }));
    await fireEvent.click(screen.getByRole('button', { name: t('recovery.restoreVersion') }));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect((await engine.ctx.db.items.get('i1'))?.body as RichTextDoc).toEqual(richTextDoc('version 1'));
  });
});
