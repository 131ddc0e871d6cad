// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/vue';
import { nextTick } from 'vue';
import { useI18n } from '@i18n';
import ToastHost from './ToastHost.vue';
import { showToast, useToast } from './toasts';

const { t } = useI18n();

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  const { toasts, dismiss } = useToast();
  [...toasts].forEach((toast) => dismiss(toast.id));
  vi.useRealTimers();
});

describe('ToastHost', () => {
  it('shows three messages at once, the newest lowest, each a polite status', async () => {
    render(ToastHost);
    showToast('one');
    showToast('two');
    showToast('three');
    await nextTick();
    const boxes = screen.getAllByRole('status');
    expect(boxes.map((box) => box.textContent?.trim().split(/\s+/)[0])).toEqual(['one', 'two', 'three']);
    expect(boxes.every((box) => box.getAttribute('aria-live') === 'polite')).toBe(true);
  });

  it('a message added with no host shows its remaining time once a host mounts', async () => {
    showToast('waiting');
    vi.advanceTimersByTime(1_000);
    render(ToastHost);
    await nextTick();
    expect(screen.getByRole('status').textContent).toContain('waiting');
    vi.advanceTimersByTime(1_599);
    await nextTick();
    expect(screen.queryByRole('status')).not.toBeNull();
    vi.advanceTimersByTime(1);
    await nextTick();
    expect(screen.queryByText('waiting')).toBeNull();
  });

  it('the action button runs once and removes the message; close removes without running', async () => {
    render(ToastHost);
    const run = vi.fn();
    showToast('deleted', { label: 'Undo', run });
    showToast('saved');
    await nextTick();
    const [deleted, saved] = screen.getAllByRole('status');
    await fireEvent.click(within(deleted!).getByRole('button', { name: 'Undo' }));
    expect(run).toHaveBeenCalledTimes(1);
    await fireEvent.click(within(saved!).getByRole('button', { name: t('common.close') }));
    await nextTick();
    expect(useToast().toasts).toEqual([]);
  });
});
