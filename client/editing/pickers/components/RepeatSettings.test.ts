// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import type { RecurrenceRule } from '@core';
import { useI18n } from '@i18n';
import RepeatSettings from './RepeatSettings.vue';

const { t, setLocale } = useI18n();

beforeAll(() => setLocale('en'));
afterEach(() => cleanup());

const interval = () => screen.getByRole('spinbutton', { name: t('repeat.interval') }) as HTMLInputElement;
const saveButton = () => screen.getByRole('button', { name: t('common.save') }) as HTMLButtonElement;

describe('RepeatSettings', () => {
  it('keeps a typed interval through a store update with an equal rule, and takes a changed rule', async () => {
    const rule: RecurrenceRule = { freq: 'daily', interval: 2 };
    const view = render(RepeatSettings, { props: { rule, save: vi.fn(), bare: true } });
    await fireEvent.update(interval(), '7');
    await view.rerender({ rule: { ...rule } });
    expect(interval().value).toBe('7');
    await view.rerender({ rule: { freq: 'daily', interval: 4 } });
    await waitFor(() => expect(interval().value).toBe('4'));
  });

  it('saves the draft, emits saved, and reads units singular at 1', async () => {
    const save = vi.fn(async () => undefined);
    const view = render(RepeatSettings, {
      props: { rule: { freq: 'weekly', weekdays: [1] }, save, bare: true },
    });
    expect(screen.getByText('week')).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'Friday' }));
    expect(screen.getByRole('button', { name: 'Friday' }).getAttribute('aria-pressed')).toBe('true');
    await fireEvent.update(interval(), '2');
    expect(screen.getByText('weeks')).toBeTruthy();
    await fireEvent.click(saveButton());
    await waitFor(() => expect(view.emitted('saved')).toHaveLength(1));
    expect(save).toHaveBeenCalledWith({ freq: 'weekly', weekdays: [1, 5], interval: 2 });
  });

  it('disables Save when every weekday is cleared; after completion the group is hidden', async () => {
    const view = render(RepeatSettings, {
      props: { rule: { freq: 'weekly', weekdays: [3] }, save: vi.fn(), bare: true },
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Wednesday' }));
    expect(saveButton().disabled).toBe(true);
    await view.rerender({ rule: { freq: 'weekly', weekdays: [3], mode: 'after-completion' } });
    await waitFor(() => expect(screen.queryByRole('group', { name: t('repeat.weekdays') })).toBeNull());
    expect(saveButton().disabled).toBe(false);
  });

  it('shows the save failure, keeps the input, and disables every control while saving', async () => {
    let fail: (error: Error) => void = () => undefined;
    const save = vi.fn(() => new Promise((_, reject) => (fail = reject)));
    render(RepeatSettings, { props: { rule: { freq: 'monthly' }, save, bare: true } });
    await fireEvent.update(interval(), '3');
    await fireEvent.click(saveButton());
    const controls = [
      interval(),
      screen.getByRole('checkbox'),
      saveButton(),
      screen.getByLabelText(t('repeat.until')),
    ];
    await waitFor(() =>
      expect(controls.every((control) => (control as HTMLInputElement).disabled)).toBe(true),
    );
    fail(new Error('quota'));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', t('recovery.saveFailed'));
    expect(interval().value).toBe('3');
    expect(saveButton().disabled).toBe(false);
  });

  it('previews the next occurrence and hides the preview while invalid', async () => {
    render(RepeatSettings, { props: { rule: { freq: 'daily' }, save: vi.fn(), bare: true } });
    expect(screen.getByText(new RegExp(`^${t('repeat.next')} `))).toBeTruthy();
    await fireEvent.update(interval(), '0');
    expect(screen.queryByText(new RegExp(`^${t('repeat.next')}`))).toBeNull();
  });

  it('is a disclosure titled "Repeat settings" unless bare; plain, its summary is a detail row', () => {
    const view = render(RepeatSettings, { props: { rule: { freq: 'daily' }, save: vi.fn() } });
    expect(screen.getByText(t('repeat.settings')).tagName).toBe('SUMMARY');
    view.unmount();
    const plain = render(RepeatSettings, { props: { rule: { freq: 'daily' }, save: vi.fn(), plain: true } });
    const summary = plain.container.querySelector('details > summary.detail-row');
    expect(summary?.textContent).toContain(t('repeat.settings'));
    expect(screen.getByRole('button', { name: t('common.save') }).className).not.toContain('compact');
  });
});
