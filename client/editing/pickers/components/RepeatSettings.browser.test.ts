import { usePageStyles } from '../../testing/pageStyles';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { h } from 'vue';
import { useI18n } from '@i18n';
import RepeatSettings from './RepeatSettings.vue';

const { t, setLocale } = useI18n();

beforeAll(() => setLocale('en'));
afterEach(() => cleanup());

describe('RepeatSettings layout', () => {
  it.each([
    [390, 844, 'light'],
    [390, 844, 'dark'],
    [1280, 800, 'light'],
    [1280, 800, 'dark'],
  ] as const)(
    'at %i×%i (%s) the weekday toggles are at least 44 px high in one row',
    async (width, height, theme) => {
      usePageStyles(theme);
      await page.viewport(width, height);
      render({
        render: () =>
          h('div', { style: 'width: 300px; margin: 24px; background: var(--color-surface)' }, [
            h(RepeatSettings, { rule: { freq: 'weekly', weekdays: [1, 3] }, save: vi.fn(), bare: true }),
          ]),
      });
      const days = screen
        .getAllByRole('button', { pressed: undefined })
        .filter((b) => b.hasAttribute('aria-pressed'));
      expect(days).toHaveLength(7);
      const boxes = days.map((day) => day.getBoundingClientRect());
      expect(Math.min(...boxes.map((box) => box.height))).toBeGreaterThanOrEqual(44);
      expect(new Set(boxes.map((box) => Math.round(box.top))).size).toBe(1);
      expect(getComputedStyle(screen.getByRole('button', { name: 'Monday' })).color).toBe(
        'rgb(255, 255, 255)',
      );
      expect(
        screen.getByRole('button', { name: t('common.save') }).getBoundingClientRect().width,
      ).toBeGreaterThan(250);
      await page.screenshot({ path: `../../../../build/screens/editing/repeat-${theme}-${width}.png` });
    },
  );
});
