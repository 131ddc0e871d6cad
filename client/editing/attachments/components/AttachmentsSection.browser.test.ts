import { usePageStyles } from '../../testing/pageStyles';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { FIXTURE_TIME, useStoreEngines } from '@core/testing';
import type { Attachment } from '@core';
import { useI18n } from '@i18n';

const service = vi.hoisted(() => ({ getBlob: vi.fn(async () => undefined) }));
vi.mock('@core', async (original) => ({
  ...(await original<typeof import('@core')>()),
  useAttachmentService: () => service,
}));

const core = await import('@core');
const { default: AttachmentsSection } = await import('./AttachmentsSection.vue');
const { setLocale } = useI18n();
const newEngine = useStoreEngines();

beforeAll(() => setLocale('en'));
afterEach(() => cleanup());

const row = (id: string, filename: string, extra: Partial<Attachment> = {}) =>
  ({
    id,
    itemId: 'item1',
    commentId: null,
    filename,
    mime: 'application/pdf',
    size: 184_320,
    checksum: 'sha256:00',
    storageKey: 'k',
    thumbKey: null,
    status: 'stored',
    createdAt: FIXTURE_TIME,
    updatedAt: FIXTURE_TIME,
    ...extra,
  }) as Attachment;

describe('AttachmentsSection layout', () => {
  it.each([
    [390, 844, 'light', 1],
    [390, 844, 'dark', 1],
    [1280, 800, 'light', 2],
    [1280, 800, 'dark', 2],
  ] as const)('at %i×%i (%s) lays the files out in %i column(s)', async (width, height, theme, columns) => {
    usePageStyles(theme);
    await page.viewport(width, height);
    const engine = newEngine();
    await engine.ctx.db.attachments.bulkPut([
      row('a1', 'Quarterly report with a rather long file name that must be cut.pdf'),
      row('a2', 'notes.txt', { status: 'local', storageKey: null, size: 812 }),
      row('a3', 'photo.png', { status: 'local', storageKey: null, mime: 'image/png', size: 2_400_000 }),
    ]);
    core.setTransferStatus('a2', 'upload', 'failed');
    core.setTransferStatus('a3', 'upload', 'inflight', 45);
    render(AttachmentsSection, {
      props: { itemId: 'item1' },
      attrs: { style: 'margin: 16px; max-width: 760px' },
    });
    const first = await screen.findByText(/Quarterly report/);
    const rows = [...document.querySelectorAll('.attachments__row')];
    expect(rows).toHaveLength(3);
    const lefts = new Set(rows.map((element) => Math.round(element.getBoundingClientRect().left)));
    expect(lefts.size).toBe(columns);
    expect(first.scrollWidth).toBeGreaterThan(first.clientWidth);
    for (const element of rows) expect(element.getBoundingClientRect().right).toBeLessThanOrEqual(width);
    const menu = screen.getAllByRole('button', { name: /Menu|Меню/ })[0]!.getBoundingClientRect();
    expect(menu.height).toBeGreaterThanOrEqual(width < 768 ? 44 : 32);
    await page.screenshot({ path: `../../../../build/screens/editing/attachments-${theme}-${width}.png` });
    core.clearTransferStatus('a2');
    core.clearTransferStatus('a3');
  });
});
