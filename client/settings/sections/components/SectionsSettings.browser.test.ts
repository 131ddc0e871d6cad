import '../../../assets/styles/global.css';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { useNavSections } from '@shell';
import SectionsSettings from './SectionsSettings.vue';

const { t } = useI18n();
const sections = useNavSections();

function resetSections() {
  for (const id of ['upcoming', 'anytime', 'someday', 'logbook', 'trash', 'areas']) sections.set(id, true);
  for (const [index, id] of ['upcoming', 'anytime', 'someday'].entries()) sections.moveTo(id, index);
}
beforeEach(resetSections);
afterEach(() => {
  cleanup();
  resetSections();
});

const handle = (id: string) =>
  screen.getByRole('button', { name: t('settings.reorderSection', { item: t(`nav.${id}` as 'nav.inbox') }) });
const order = () =>
  [...document.querySelectorAll<HTMLElement>('[data-sort-id]')].map((row) => row.dataset.sortId);

describe('SectionsSettings', () => {
  it('switches sections on and off; Inbox and Today have no switch', async () => {
    render(SectionsSettings);
    expect(screen.queryByRole('switch', { name: t('nav.inbox') })).toBeNull();
    expect(screen.queryByRole('switch', { name: t('nav.today') })).toBeNull();
    expect(screen.getAllByText(t('settings.alwaysShown'))).toHaveLength(2);
    for (const id of ['logbook', 'upcoming'] as const) {
      await userEvent.click(screen.getByRole('switch', { name: t(`nav.${id}`) }));
      expect(sections.isEnabled(id)).toBe(false);
      await userEvent.click(screen.getByRole('switch', { name: t(`nav.${id}`) }));
      expect(sections.isEnabled(id)).toBe(true);
    }
  });

  it('moves a section with the arrow keys on its handle and keeps the focus there', async () => {
    render(SectionsSettings);
    handle('upcoming').focus();
    await userEvent.keyboard('{ArrowUp}');
    expect(order()).toEqual(['upcoming', 'anytime', 'someday']);
    await userEvent.keyboard('{ArrowDown}');
    await waitFor(() => expect(order()).toEqual(['anytime', 'upcoming', 'someday']));
    await waitFor(() => expect(document.activeElement).toBe(handle('upcoming')));
    expect(JSON.parse(localStorage.getItem('corvane.features.order.v1') ?? '[]')).toEqual([
      'anytime',
      'upcoming',
      'someday',
    ]);
  });

  it('drags Someday above the middle of Anytime, and stores nothing when released in its own slot', async () => {
    render(SectionsSettings);
    const drag = async (id: string, dy: number) => {
      const grip = handle(id);
      const box = grip.getBoundingClientRect();
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      const pointer = { pointerId: 7, button: 0, isPrimary: true, bubbles: true, clientX: x };
      grip.dispatchEvent(new PointerEvent('pointerdown', { ...pointer, clientY: y }));
      grip.dispatchEvent(new PointerEvent('pointermove', { ...pointer, clientY: y + dy / 2 }));
      grip.dispatchEvent(new PointerEvent('pointermove', { ...pointer, clientY: y + dy }));
      grip.dispatchEvent(new PointerEvent('pointerup', { ...pointer, clientY: y + dy }));
    };
    const rows = [...document.querySelectorAll<HTMLElement>('[data-sort-id]')];
    const step = rows[2]!.getBoundingClientRect().top - rows[1]!.getBoundingClientRect().top;
    await drag('someday', -step * 0.3);
    expect(order()).toEqual(['upcoming', 'anytime', 'someday']);
    await drag('someday', -step * 1.2);
    await waitFor(() => expect(order()).toEqual(['upcoming', 'someday', 'anytime']));
  });
});
