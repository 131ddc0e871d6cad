import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { userEvent } from 'vitest/browser';
import { useI18n } from '@i18n';
import { paintListPage, resetListPage } from '../testing/listPage';
import { canEncodeWebp, cropToSquare } from './cropToSquare';
import ImageCropper from './ImageCropper.vue';

const { t } = useI18n();

afterEach(() => {
  vi.restoreAllMocks();
  cleanup();
  resetListPage();
});

function picture(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  context.fillStyle = 'rgb(200, 40, 40)';
  context.fillRect(0, 0, width, height);
  return canvas;
}

async function sizeOf(blob: Blob) {
  const bitmap = await createImageBitmap(blob);
  return [bitmap.width, bitmap.height];
}

async function pngFile(width: number, height: number): Promise<File> {
  const blob = await new Promise<Blob>((resolve) =>
    picture(width, height).toBlob((b) => resolve(b!), 'image/png'),
  );
  return new File([blob], 'picture.png', { type: 'image/png' });
}

describe('cropToSquare', () => {
  it('gives a 512 × 512 WebP where the browser encodes WebP', async () => {
    const result = await cropToSquare(picture(1200, 800), { x: 200, y: 0, size: 800 });
    expect(canEncodeWebp(document.createElement('canvas'))).toBe(true);
    expect(result?.mime).toBe('image/webp');
    expect(result?.blob.type).toBe('image/webp');
    expect(await sizeOf(result!.blob)).toEqual([512, 512]);
  });

  it('falls back to PNG when WebP cannot be encoded', async () => {
    const toDataUrl = HTMLCanvasElement.prototype.toDataURL;
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation(function (this: HTMLCanvasElement) {
      return toDataUrl.call(this, 'image/png');
    });
    const result = await cropToSquare(picture(300, 300), { x: 0, y: 0, size: 300 });
    expect(result?.mime).toBe('image/png');
    expect(await sizeOf(result!.blob)).toEqual([512, 512]);
  });

  it('gives none when the encoder throws', async () => {
    vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation(() => {
      throw new DOMException('tainted', 'SecurityError');
    });
    await expect(cropToSquare(picture(100, 100), { x: 0, y: 0, size: 100 })).resolves.toBeNull();
  });
});

describe('ImageCropper', () => {
  async function openCropper() {
    await paintListPage('light');
    const file = await pngFile(1200, 800);
    const rendered = render(ImageCropper, { props: { open: true, file } });
    const viewport = await screen.findByTestId('crop-viewport');
    const image = viewport.querySelector('img')!;
    await waitFor(() => expect(image.style.width).toBe(`${1200 * (264 / 800)}px`));
    return { rendered, viewport, image };
  }

  it('a throwing encoder closes the cropper with no icon and busy cleared', async () => {
    const { rendered } = await openCropper();
    vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation(() => {
      throw new Error('encoder failed');
    });
    const apply = screen.getByRole('button', { name: t('icon.apply') });
    await userEvent.click(apply);
    await waitFor(() => expect(rendered.emitted('close')).toHaveLength(1));
    expect(rendered.emitted('crop')).toBeUndefined();
    expect(apply.hasAttribute('disabled')).toBe(false);
  });

  it('dragging clamps at the image’s edge, the wheel never scrolls the page, the slider steps by 0.01', async () => {
    const { viewport, image } = await openCropper();
    const box = viewport.getBoundingClientRect();
    const at = (dx: number) => ({
      clientX: box.left + 100 + dx,
      clientY: box.top + 100,
      pointerId: 1,
      bubbles: true,
    });
    viewport.dispatchEvent(new PointerEvent('pointerdown', at(0)));
    viewport.dispatchEvent(new PointerEvent('pointermove', at(5000)));
    viewport.dispatchEvent(new PointerEvent('pointerup', at(5000)));
    await waitFor(() => expect(image.style.transform).toBe('translate(0px, 0px)'));
    const wheel = new WheelEvent('wheel', { deltaY: -100, bubbles: true, cancelable: true });
    viewport.dispatchEvent(wheel);
    expect(wheel.defaultPrevented).toBe(true);
    const slider = screen.getByRole('slider', { name: t('icon.zoom') });
    expect(slider.getAttribute('step')).toBe('0.01');
    await waitFor(() => expect(Number((slider as HTMLInputElement).value)).toBeCloseTo(1.1));
  });
});
