import { afterEach, describe, expect, it, vi } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { defineComponent, h } from 'vue';
import { useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { BaseModal } from '@ui';
import { rgb } from '../../shell/testing/contrast';
import { showAt } from '../../shell/testing/paintedPage';
import { createAppRouter } from '../router/createAppRouter';
import Fab from './Fab.vue';

const { t } = useI18n();
const storeEngine = useStoreEngines();

afterEach(() => {
  cleanup();
});

describe('Fab on a phone', () => {
  it.each(['light', 'dark'] as const)('stays under the backdrop of an open dialog (%s)', async (theme) => {
    await showAt(390, 844, theme);
    storeEngine();
    const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
    await router.push('/inbox');
    const Host = defineComponent({
      setup: () => () => [
        h(Fab),
        h(BaseModal, { open: true, title: 'Share', size: 'md' }, { default: () => 'Body' }),
      ],
    });
    render(Host, { global: { plugins: [router] } });
    const fab = await screen.findByRole('button', { name: t('quickAdd.new'), hidden: true });
    await screen.findByRole('dialog');
    const box = fab.getBoundingClientRect();
    expect(box.width).toBeGreaterThan(0);
    // A point inside the button's circle, beside its plus sign, as drawn on the screen.
    const at = { x: box.left + 10, y: box.top + box.height / 2 };
    const { base64 } = await page.screenshot({
      base64: true,
      path: `../../../build/screens/w2fix/fab-under-dialog-390-${theme}.png`,
    });
    const drawn = await pixel(base64, at);
    const own = rgb(getComputedStyle(fab).backgroundColor);
    // The backdrop dims what lies under it: the drawn button is darker than its own colour.
    expect(drawn.reduce((sum, channel) => sum + channel, 0)).toBeLessThan(
      own.reduce((sum, channel) => sum + channel, 0) - 30,
    );
  });
});

/** The sRGB channels of one screen pixel of a PNG screenshot. */
async function pixel(base64: string, at: { x: number; y: number }): Promise<number[]> {
  const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  const context = canvas.getContext('2d')!;
  context.drawImage(image, 0, 0);
  const scale = image.width / window.innerWidth;
  return [...context.getImageData(Math.round(at.x * scale), Math.round(at.y * scale), 1, 1).data].slice(0, 3);
}
