import { usePageStyles } from '../../testing/pageStyles';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import AttachmentLightbox from './AttachmentLightbox.vue';

const { t, setLocale } = useI18n();

beforeAll(() => setLocale('en'));
afterEach(() => cleanup());

async function pngBlob(width: number, height: number): Promise<Blob> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#4a7';
  context.fillRect(0, 0, width, height);
  context.fillStyle = '#fff';
  context.fillRect(width / 4, height / 4, width / 2, height / 2);
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob!), 'image/png'));
}

async function open(props: Record<string, unknown> = {}) {
  const onClose = vi.fn();
  render(AttachmentLightbox, {
    props: { open: true, blob: await pngBlob(400, 300), filename: 'photo.png', ...props, onClose },
  });
  const stage = await screen.findByTestId('lightbox-stage');
  const img = await screen.findByRole('img', { name: 'photo.png' });
  await waitFor(() => expect(img.offsetWidth).toBeGreaterThan(0));
  return { onClose, stage, img };
}

let nextId = 1;
function pointer(target: Element, type: string, id: number, x: number, y: number) {
  target.dispatchEvent(
    new PointerEvent(type, { pointerId: id, clientX: x, clientY: y, bubbles: true, isPrimary: id === 1 }),
  );
}
function drag(target: Element, from: [number, number], to: [number, number], steps = 5) {
  const id = nextId++;
  pointer(target, 'pointerdown', id, ...from);
  for (let i = 1; i <= steps; i++) {
    pointer(
      target,
      'pointermove',
      id,
      from[0] + ((to[0] - from[0]) * i) / steps,
      from[1] + ((to[1] - from[1]) * i) / steps,
    );
  }
  pointer(target, 'pointerup', id, ...to);
}
const scaleOf = (img: HTMLElement) => Number(/scale\(([\d.]+)\)/.exec(img.style.transform)?.[1]);

describe('AttachmentLightbox', () => {
  it('springs back from a 100 px drag and closes on a 120 px one', async () => {
    await page.viewport(1280, 800);
    const { stage, img, onClose } = await open();
    drag(stage, [640, 300], [640, 400]);
    expect(onClose).not.toHaveBeenCalled();
    await waitFor(() => expect(img.style.transform).toContain('translate3d(0px, 0px, 0px)'));
    drag(stage, [640, 300], [640, 420]);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('zooms with the wheel at the pointer, and a two-finger pinch stops at 4', async () => {
    await page.viewport(1280, 800);
    const { stage, img } = await open();
    stage.dispatchEvent(
      new WheelEvent('wheel', { deltaY: -200, clientX: 700, clientY: 420, bubbles: true, cancelable: true }),
    );
    await waitFor(() => expect(scaleOf(img)).toBeCloseTo(1.3));
    pointer(stage, 'pointerdown', 21, 600, 400);
    pointer(stage, 'pointerdown', 22, 680, 400);
    pointer(stage, 'pointermove', 22, 1200, 400);
    await waitFor(() => expect(scaleOf(img)).toBe(4));
    pointer(stage, 'pointerup', 22, 1200, 400);
    const before = img.style.transform;
    pointer(stage, 'pointermove', 21, 560, 400);
    await waitFor(() => expect(img.style.transform).not.toBe(before));
    expect(scaleOf(img)).toBe(4);
    pointer(stage, 'pointerup', 21, 560, 400);
  });

  it('closes on a tap beside the image, Escape and the close button', async () => {
    await page.viewport(1280, 800);
    const first = await open();
    pointer(first.stage, 'pointerdown', 31, 20, 780);
    pointer(first.stage, 'pointerup', 31, 20, 780);
    expect(first.onClose).toHaveBeenCalledOnce();
    cleanup();
    const second = await open();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(second.onClose).toHaveBeenCalledOnce());
    cleanup();
    const third = await open();
    await userEvent.click(screen.getByRole('button', { name: t('common.close') }));
    expect(third.onClose).toHaveBeenCalledOnce();
  });

  it('keeps the spinner while loading', async () => {
    render(AttachmentLightbox, { props: { open: true, blob: null, filename: 'photo.png', loading: true } });
    expect(await screen.findByRole('progressbar', { name: 'photo.png' })).toBeTruthy();
    expect(screen.queryByRole('img')).toBeNull();
  });

  it.each([
    [390, 844, 'light'],
    [390, 844, 'dark'],
    [1280, 800, 'light'],
    [1280, 800, 'dark'],
  ] as const)('covers the %i×%i viewport (%s) with its close button inside', async (width, height, theme) => {
    usePageStyles(theme);
    await page.viewport(width, height);
    await open();
    const dialog = screen.getByRole('dialog', { name: 'photo.png' });
    const box = dialog.getBoundingClientRect();
    expect([box.left, box.top, box.width, box.height]).toEqual([0, 0, width, height]);
    const close = screen.getByRole('button', { name: t('common.close') }).getBoundingClientRect();
    expect(close.width).toBe(40);
    expect(close.right).toBeLessThanOrEqual(width - 12);
    expect(close.top).toBeGreaterThanOrEqual(12);
    await page.screenshot({ path: `../../../../build/screens/editing/lightbox-${theme}-${width}.png` });
  });
});
