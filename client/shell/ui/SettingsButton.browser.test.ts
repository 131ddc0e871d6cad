import '../../assets/styles/global.css';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { h } from 'vue';
import { createMemoryStorage } from '@core/testing';
import { createAppearance } from '@shell';
import SettingsButton from './SettingsButton.vue';

const storage = createMemoryStorage();
const appearance = createAppearance({ storage: () => storage, syncSystemBars: async () => undefined });
beforeAll(() => {
  appearance();
});
afterEach(() => cleanup());

const draw = (props: Record<string, unknown>) =>
  render({ render: () => h(SettingsButton, props, { default: () => 'Save' }) });

describe('SettingsButton', () => {
  it.each([
    [1280, false, 36, 13],
    [1280, true, 32, 12],
    [390, false, 44, 15],
    [390, true, 40, 14],
  ])(
    'at %i px wide (compact %s) is at least %i px high with %i px text',
    async (width, compact, height, font) => {
      await page.viewport(width, 800);
      draw({ compact });
      const button = screen.getByRole('button', { name: 'Save' });
      expect(button.getAttribute('type')).toBe('button');
      expect(button.getBoundingClientRect().height).toBeGreaterThanOrEqual(height);
      expect(getComputedStyle(button).fontSize).toBe(`${font}px`);
    },
  );

  it('is a link with an address, and a primary one is white on the accent', async () => {
    await page.viewport(1280, 800);
    draw({ href: 'https://example.org/help', tone: 'primary' });
    const link = screen.getByRole('link', { name: 'Save' });
    expect(link.getAttribute('href')).toBe('https://example.org/help');
    const style = getComputedStyle(link);
    expect(style.color).toBe('rgb(255, 255, 255)');
    expect(style.backgroundColor).not.toBe('rgba(0, 0, 0, 0)');
  });

  it('is dimmed to 40% when disabled', () => {
    draw({ disabled: true });
    const button = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(getComputedStyle(button).opacity).toBe('0.4');
  });
});
