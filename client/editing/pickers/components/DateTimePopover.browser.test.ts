import { usePageStyles } from '../../testing/pageStyles';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { h } from 'vue';
import { useI18n } from '@i18n';
import DateTimePopover from './DateTimePopover.vue';

const { t, setLocale } = useI18n();

beforeAll(() => setLocale('en'));
afterEach(() => {
  vi.useRealTimers();
  cleanup();
});

function draw(props: Record<string, unknown> = {}) {
  const onConfirm = vi.fn<(instant: string) => void>();
  const onHostKey = vi.fn();
  render({
    render: () =>
      h('div', { onKeydown: onHostKey, style: 'padding: 24px' }, [
        h(
          DateTimePopover,
          { ...props, onConfirm },
          { default: () => h('button', { type: 'button' }, 'Deadline') },
        ),
      ]),
  });
  return { onConfirm, onHostKey };
}

const trigger = () => screen.getByRole('button', { name: 'Deadline' });
const timeInput = () => screen.getByRole('textbox', { name: t('datetime.time') }) as HTMLInputElement;
const confirmButton = () =>
  screen.getByRole('button', { name: t('itemDetail.addReminder') }) as HTMLButtonElement;

async function openPopover() {
  await userEvent.click(trigger());
  return screen.findByRole('textbox', { name: t('datetime.time') });
}

describe('DateTimePopover', () => {
  it('opens on the next quarter hour and confirms it as a UTC instant', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: new Date(2026, 4, 12, 10, 14, 0, 1) });
    const { onConfirm } = draw();
    await openPopover();
    expect(timeInput().value).toBe('10:30');
    await userEvent.click(confirmButton());
    expect(onConfirm).toHaveBeenCalledWith(new Date(2026, 4, 12, 10, 30).toISOString());
    await waitFor(() => expect(screen.queryByRole('textbox')).toBeNull());
  });

  it('keeps a given time and the typed time on another day; Enter confirms without reaching the host', async () => {
    const { onConfirm, onHostKey } = draw({ value: new Date(2026, 4, 12, 6, 37).toISOString() });
    await openPopover();
    expect(timeInput().value).toBe('06:37');
    await userEvent.clear(timeInput());
    await userEvent.type(timeInput(), '18:05');
    const fourteenth = new Intl.DateTimeFormat('en', { dateStyle: 'full' }).format(new Date(2026, 4, 14));
    await userEvent.click(screen.getByRole('button', { name: fourteenth }));
    expect(timeInput().value).toBe('18:05');
    onHostKey.mockClear();
    await userEvent.type(timeInput(), '{Enter}');
    expect(onConfirm).toHaveBeenCalledWith(new Date(2026, 4, 14, 18, 5).toISOString());
    expect(onHostKey.mock.calls.some(([event]) => (event as KeyboardEvent).key === 'Enter')).toBe(false);
  });

  it('marks a malformed time invalid, disables the button, and forgets it on the next opening', async () => {
    const { onConfirm } = draw({ value: new Date(2026, 4, 12, 9, 0).toISOString() });
    await openPopover();
    await userEvent.clear(timeInput());
    await userEvent.type(timeInput(), '24:00');
    expect(timeInput().getAttribute('aria-invalid')).toBe('true');
    expect(timeInput().required).toBe(true);
    expect(confirmButton().disabled).toBe(true);
    await userEvent.type(timeInput(), '{Enter}');
    expect(onConfirm).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('textbox')).toBeNull());
    await openPopover();
    expect(timeInput().value).toBe('09:00');
    expect(timeInput().getAttribute('aria-invalid')).toBe('false');
  });

  it('moves the focus to its first control once shown, and back to the trigger on Escape', async () => {
    draw();
    await openPopover();
    const first = screen.getByRole('button', { name: t('datePick.previousMonth') });
    await expect.poll(() => document.activeElement).toBe(first);
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('textbox')).toBeNull());
    expect(document.activeElement).toBe(trigger());
  });

  it.each([
    [390, 844, 'light'],
    [390, 844, 'dark'],
    [1280, 800, 'light'],
    [1280, 800, 'dark'],
  ] as const)('at %i×%i (%s) is at least 240 px wide and inside the window', async (width, height, theme) => {
    usePageStyles(theme);
    await page.viewport(width, height);
    draw({ value: new Date(2026, 4, 12, 9, 0).toISOString() });
    await openPopover();
    const element = document.querySelector<HTMLElement>('.cvn-datetime-popover')!;
    await Promise.all(element.getAnimations({ subtree: true }).map((animation) => animation.finished));
    const panel = element.getBoundingClientRect();
    expect(panel.width).toBeGreaterThanOrEqual(240);
    expect(panel.left).toBeGreaterThanOrEqual(8);
    expect(panel.right).toBeLessThanOrEqual(width - 8);
    expect(panel.bottom).toBeLessThanOrEqual(height - 8);
    const controlHeight = Math.min(
      timeInput().getBoundingClientRect().height,
      confirmButton().getBoundingClientRect().height,
    );
    expect(controlHeight).toBeGreaterThanOrEqual(width < 768 ? 44 : 30);
    await page.screenshot({ path: `../../../../build/screens/editing/datetime-${theme}-${width}.png` });
  });
});
