// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { FIXTURE_TIME, useStoreEngines, type TestEngine } from '@core/testing';
import type { Attachment } from '@core';
import { h, ref } from 'vue';
import { useI18n } from '@i18n';

const service = vi.hoisted(() => ({ getBlob: vi.fn() }));
const attachFile = vi.hoisted(() => vi.fn());
const downloadBlob = vi.hoisted(() => vi.fn());

vi.mock('@core', async (original) => ({
  ...(await original<typeof import('@core')>()),
  useAttachmentService: () => service,
  attachFile,
  downloadBlob,
}));

const core = await import('@core');
const { default: AttachmentsSection } = await import('./AttachmentsSection.vue');

const { t, setLocale } = useI18n();
const newEngine = useStoreEngines();
let engine: TestEngine;

beforeAll(() => setLocale('en'));
beforeEach(() => {
  engine = newEngine();
  service.getBlob.mockReset().mockResolvedValue(undefined);
  attachFile.mockReset();
  downloadBlob.mockReset();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function attachment(id: string, extra: Partial<Attachment> = {}): Attachment {
  return {
    id,
    itemId: 'item1',
    commentId: null,
    filename: `${id}.pdf`,
    mime: 'application/pdf',
    size: 2048,
    checksum: 'sha256:00',
    storageKey: 'k',
    thumbKey: null,
    status: 'stored',
    createdAt: FIXTURE_TIME,
    updatedAt: FIXTURE_TIME,
    ...extra,
  } as Attachment;
}

async function drawWith(rows: Attachment[], props: Record<string, unknown> = {}) {
  await engine.ctx.db.attachments.bulkPut(rows);
  const view = render(AttachmentsSection, { props: { itemId: 'item1', ...props } });
  if (rows.length > 0) await screen.findByText(rows[0]!.filename);
  return view;
}

describe('AttachmentsSection', () => {
  it('shows a failed upload with retry; retry clears the text at once and wakes the uploads', async () => {
    await drawWith([attachment('a1', { status: 'local', storageKey: null })]);
    core.setTransferStatus('a1', 'upload', 'failed');
    await screen.findByText(t('attachments.uploadFailed'));
    const woke = vi.fn();
    engine.bus.onChange(woke);
    await fireEvent.click(screen.getByRole('button', { name: t('attachments.retry') }));
    expect(screen.queryByText(t('attachments.uploadFailed'))).toBeNull();
    expect(core.useTransferStatus().has('a1')).toBe(false);
    expect(woke).toHaveBeenCalled();
  });

  it('shows a cached thumbnail of a stored image, the file icon otherwise, and releases it on unmount', async () => {
    service.getBlob.mockImplementation(async (row: Attachment, variant: string) =>
      row.id === 'img' && variant === 'thumb' ? new Blob(['png'], { type: 'image/png' }) : undefined,
    );
    const revoke = vi.spyOn(URL, 'revokeObjectURL');
    const view = await drawWith([
      attachment('img', { mime: 'image/png', filename: 'shot.png', thumbKey: 't' }),
      attachment('doc'),
    ]);
    await waitFor(() => expect(view.container.querySelectorAll('.attachments__thumb img')).toHaveLength(1));
    const url = view.container
      .querySelector<HTMLImageElement>('.attachments__thumb img')!
      .getAttribute('src');
    expect(service.getBlob).not.toHaveBeenCalledWith(expect.objectContaining({ id: 'doc' }), 'thumb');
    view.unmount();
    expect(revoke).toHaveBeenCalledWith(url);
  });

  it('starts one download for two quick presses and saves it under a safe name', async () => {
    let release: (blob: Blob) => void = () => undefined;
    service.getBlob.mockImplementation(() => new Promise((resolve) => (release = resolve)));
    await drawWith([attachment('a1', { filename: '../secret.pdf' })]);
    const openMenuAndDownload = async () => {
      await fireEvent.click(screen.getByRole('button', { name: t('common.menu') }));
      await fireEvent.click(await screen.findByRole('button', { name: t('attachments.download') }));
    };
    await openMenuAndDownload();
    await openMenuAndDownload();
    expect(service.getBlob).toHaveBeenCalledTimes(1);
    release(new Blob(['x']));
    await waitFor(() => expect(downloadBlob).toHaveBeenCalledOnce());
    expect(downloadBlob.mock.calls[0]![1]).toBe('..secret.pdf');
  });

  it('keeps the viewer spinning for an image that is neither stored nor cached', async () => {
    await drawWith([attachment('img', { mime: 'image/png', filename: 'shot.png', status: 'local' })]);
    await fireEvent.click(screen.getByRole('button', { name: /shot\.png/ }));
    expect(await screen.findByRole('progressbar', { name: 'shot.png' })).toBeTruthy();
    await waitFor(() =>
      expect(service.getBlob).toHaveBeenCalledWith(
        expect.objectContaining({ id: 'img' }),
        'full',
        expect.anything(),
      ),
    );
    expect(screen.getByRole('progressbar', { name: 'shot.png' })).toBeTruthy();
  });

  it('adds files in turn, keeps those before a failure and rejects', async () => {
    attachFile.mockResolvedValueOnce({}).mockRejectedValueOnce(new Error('quota')).mockResolvedValue({});
    const files = ['a', 'b', 'c'].map((name) => new File([name], `${name}.txt`));
    const handle = ref<{ addFiles: (files: File[]) => Promise<void> } | null>(null);
    const view = render({ render: () => h(AttachmentsSection, { itemId: 'item1', ref: handle }) });
    await expect(handle.value!.addFiles(files)).rejects.toThrow('quota');
    expect(attachFile.mock.calls.map((call) => (call[2] as File).name)).toEqual(['a.txt', 'b.txt']);
    attachFile.mockReset().mockResolvedValueOnce({}).mockRejectedValueOnce(new Error('quota'));
    const drop = new Event('drop', { bubbles: true, cancelable: true }) as DragEvent;
    Object.defineProperty(drop, 'dataTransfer', { value: { files } });
    view.container.querySelector('section')!.dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);
    await waitFor(() => expect(attachFile).toHaveBeenCalledTimes(2));
    expect(attachFile.mock.calls.map((call) => (call[2] as File).name)).toEqual(['a.txt', 'b.txt']);
  });

  it.each([
    ['hideEmpty', { hideEmpty: true }, false, false],
    ['compact', { compact: true }, true, false],
    ['full', {}, true, true],
  ])('with no attachments, %s shows the section %s, the header %s', async (_name, props, shown, header) => {
    const view = await drawWith([], props);
    await new Promise((resolve) => setTimeout(resolve, 10));
    const section = view.container.querySelector('section')!;
    expect(section.style.display !== 'none').toBe(shown);
    expect(screen.queryByRole('heading', { name: t('attachments.title') }) !== null).toBe(header);
    if (shown) expect(screen.getByRole('button', { name: t('attachments.add') })).toBeTruthy();
  });

  it.each([
    ['open failed', 'Open'],
    ['download failed', 'Download'],
  ])('logs "[attachments] %s" with the id', async (message, entry) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const failure = new Error('network');
    service.getBlob.mockRejectedValue(failure);
    await drawWith([attachment('a1', { mime: 'image/png' })]);
    await fireEvent.click(screen.getByRole('button', { name: t('common.menu') }));
    await fireEvent.click(await screen.findByRole('button', { name: entry }));
    await waitFor(() => expect(warn).toHaveBeenCalledWith(`[attachments] ${message}`, 'a1', failure));
    await waitFor(() => expect(screen.queryByRole('progressbar')).toBeNull());
  });

  it('logs "[attachments] failed to delete" and shows the confirmation again', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await drawWith([attachment('a1')]);
    await engine.ctx.db.attachments.delete('a1');
    await fireEvent.click(screen.getByRole('button', { name: t('common.menu') }));
    await fireEvent.click(await screen.findByRole('button', { name: t('attachments.delete') }));
    await screen.findByText(t('attachments.confirmDelete'));
    await fireEvent.click(screen.getByRole('button', { name: t('common.delete') }));
    await waitFor(() =>
      expect(warn).toHaveBeenCalledWith('[attachments] failed to delete', 'a1', expect.any(Error)),
    );
    expect(screen.getByText(t('attachments.confirmDelete'))).toBeTruthy();
  });

  it('deletes after confirming, and the emptied hideEmpty section hides', async () => {
    const view = await drawWith([attachment('a1')], { hideEmpty: true });
    await fireEvent.click(screen.getByRole('button', { name: t('common.menu') }));
    await fireEvent.click(await screen.findByRole('button', { name: t('attachments.delete') }));
    await fireEvent.click(await screen.findByRole('button', { name: t('common.delete') }));
    await waitFor(() => expect(view.container.querySelector('section')!.style.display).toBe('none'));
    expect((await engine.ctx.db.attachments.get('a1'))?.deletedAt).toBeTruthy();
  });
});
