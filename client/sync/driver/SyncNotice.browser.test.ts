import '../../assets/styles/global.css';
import { createAppearance } from '@shell';
import { createMemoryStorage } from '@core/testing';
import { useI18n } from '@i18n';
import { cleanup, render, screen } from '@testing-library/vue';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';
import SyncNotice from './SyncNotice.vue';
import { createSyncStatus } from './syncStatus';

const storage = createMemoryStorage();
const appearance = createAppearance({ storage: () => storage, syncSystemBars: async () => undefined });
const { t } = useI18n();
beforeAll(() => {
  appearance();
});
afterEach(() => {
  cleanup();
  appearance().setTheme('light');
});

describe('SyncNotice in the browser', () => {
  it.each(
    [390, 1280].flatMap((width) =>
      (['light', 'dark'] as const).flatMap((theme) =>
        (['offline', 'update_required'] as const).map((kind) => [width, theme, kind] as const),
      ),
    ),
  )('at %i px in the %s theme fits %s on one line', async (width, theme, kind) => {
    await page.viewport(width, width === 390 ? 844 : 800);
    appearance().setTheme(theme);
    document.body.style.margin = '0';
    document.body.style.background = 'var(--color-bg)';
    const status = Object.assign(createSyncStatus(), {
      phase: kind === 'offline' ? 'offline' : 'error',
      error: kind === 'offline' ? 'fetch failed' : 'update_required',
    });
    render(SyncNotice, { props: { status, selfUpdate: false } });
    const notice = screen.getByRole('status');
    const box = notice.getBoundingClientRect();
    const button = screen.getByRole('button').getBoundingClientRect();
    const text = screen.getByText(
      t(kind === 'offline' ? 'usability.syncPending' : 'usability.syncUpdateRequired'),
    );
    const line = text.getBoundingClientRect();

    expect(box.width).toBeLessThanOrEqual(width);
    expect(notice.scrollWidth).toBeLessThanOrEqual(Math.ceil(box.width));
    expect(button.right).toBeLessThanOrEqual(box.right);
    expect(button.top).toBeGreaterThanOrEqual(box.top);
    expect(button.bottom).toBeLessThanOrEqual(box.bottom);
    // One line: the text ends before the button and is no taller than one line of it.
    expect(line.right).toBeLessThanOrEqual(button.left);
    expect(line.height).toBeLessThan(24);
    expect(getComputedStyle(text).whiteSpace).toBe('nowrap');
    if (width === 390) expect(text.scrollWidth).toBeGreaterThan(text.clientWidth);
    await page.screenshot({ path: `../../../build/screens/sync/sync-notice-${kind}-${theme}-${width}.png` });
  });
});
