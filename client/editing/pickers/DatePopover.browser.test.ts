import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { defineComponent, h, ref, type PropType } from 'vue';
import { useI18n } from '@i18n';
import { localDateKey } from '@core';
import { paintPage, resetPage, screenshot, THEMES } from '../testing/browserPage';
import DatePopover from './DatePopover.vue';

const { t } = useI18n();

afterEach(() => {
  cleanup();
  resetPage();
});

function mount(props: Record<string, unknown> = {}, triggerStyle = '') {
  const onSelect = vi.fn();
  const onEvening = vi.fn();
  const onSomeday = vi.fn();
  const Host = defineComponent({
    props: { extra: { type: Object as PropType<Record<string, unknown>>, default: () => ({}) } },
    setup() {
      const open = ref(false);
      return () =>
        h(
          DatePopover,
          {
            open: open.value,
            'onUpdate:open': (value: boolean) => (open.value = value),
            onSelect,
            onEvening,
            onSomeday,
            ...props,
          },
          { default: () => h('button', { type: 'button', style: triggerStyle }, 'Pick a day') },
        );
    },
  });
  render(Host);
  return { trigger: screen.getByRole('button', { name: 'Pick a day' }), onSelect, onEvening, onSomeday };
}

const panel = () => screen.findByRole('dialog');
const entry = (key: Parameters<typeof t>[0]) => screen.queryByRole('button', { name: t(key) });

describe('DatePopover', () => {
  it('opens from the slot button itself and reports a quick day as a date key', async () => {
    await paintPage('light');
    const { trigger, onSelect } = mount();
    expect(trigger.parentElement).toBe(document.querySelector('[data-v-app]') ?? trigger.parentElement);
    await userEvent.click(trigger);
    await panel();
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    await userEvent.click(entry('datePick.today')!);
    expect(onSelect).toHaveBeenCalledWith(localDateKey(new Date()));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(document.activeElement).toBe(trigger);
  });

  it.each([
    [null, null, false, false],
    [false, null, true, false],
    [true, null, true, true],
    [null, '2026-12-24', false, true],
    [false, '2026-12-24', true, true],
  ])(
    'with someday %s and value %s shows Someday %s and Clear %s',
    async (someday, value, hasSomeday, hasClear) => {
      await paintPage('light');
      const { trigger } = mount({ someday, value });
      await userEvent.click(trigger);
      const content = await panel();
      expect(Boolean(entry('nav.someday'))).toBe(hasSomeday);
      expect(Boolean(entry('datePick.clear'))).toBe(hasClear);
      if (!hasSomeday && !hasClear)
        expect(content.lastElementChild?.classList.contains('mini-calendar')).toBe(true);
      if (someday === true) expect(entry('nav.someday')!.getAttribute('aria-pressed')).toBe('true');
    },
  );

  it('reports a calendar day as its local midnight, Clear as null, and the evening and someday choices', async () => {
    await paintPage('light');
    const { trigger, onSelect, onEvening, onSomeday } = mount({ value: '2026-12-24', someday: false });
    await userEvent.click(trigger);
    await panel();
    await userEvent.click(screen.getByRole('button', { pressed: true, name: /24/ }));
    expect(onSelect).toHaveBeenLastCalledWith(new Date(2026, 11, 24).toISOString());
    for (const [key, spy] of [
      ['datePick.thisEvening', onEvening],
      ['nav.someday', onSomeday],
    ] as const) {
      await userEvent.click(trigger);
      await panel();
      await userEvent.click(entry(key)!);
      expect(spy).toHaveBeenCalledTimes(1);
    }
    await userEvent.click(trigger);
    await panel();
    await userEvent.click(entry('datePick.clear')!);
    expect(onSelect).toHaveBeenLastCalledWith(null);
  });

  it('closes on Escape with the focus back on the trigger and nothing chosen', async () => {
    await paintPage('light');
    const { trigger, onSelect } = mount();
    await userEvent.click(trigger);
    await panel();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(document.activeElement).toBe(trigger);
    expect(onSelect).not.toHaveBeenCalled();
  });

  it('hides the evening for a host that turns it off', async () => {
    await paintPage('light');
    const { trigger } = mount({ showEvening: false });
    await userEvent.click(trigger);
    await panel();
    expect(entry('datePick.thisEvening')).toBeNull();
    expect(entry('datePick.tomorrow')).not.toBeNull();
  });

  it.each(THEMES)(
    'stays 8 px inside a phone window with the trigger at its right edge (%s)',
    async (theme) => {
      await paintPage(theme, 390, 844);
      const { trigger } = mount(
        { value: localDateKey(new Date()), someday: false },
        'position: fixed; right: 2px; top: 80px',
      );
      await userEvent.click(trigger);
      const content = await panel();
      await Promise.all(content.getAnimations().map((animation) => animation.finished));
      const box = content.getBoundingClientRect();
      expect(box.right).toBeLessThanOrEqual(390 - 8 + 0.5);
      expect(box.left).toBeGreaterThanOrEqual(8 - 0.5);
      expect(box.width).toBeGreaterThanOrEqual(210);
      expect(Math.round(box.top - trigger.getBoundingClientRect().bottom)).toBe(6);
      await screenshot(`date-popover-390-${theme}`);
    },
  );

  it('scrolls inside itself in a short window without moving the page', async () => {
    await paintPage('light', 390, 500);
    const { trigger } = mount(
      { value: '2026-12-24', someday: false },
      'position: fixed; left: 20px; top: 60px',
    );
    await userEvent.click(trigger);
    const content = await panel();
    await Promise.all(content.getAnimations().map((animation) => animation.finished));
    const box = content.getBoundingClientRect();
    expect(box.bottom).toBeLessThanOrEqual(500 - 8 + 0.5);
    expect(content.scrollHeight).toBeGreaterThan(content.clientHeight);
    expect(getComputedStyle(content).overscrollBehaviorY).toBe('contain');
    content.scrollTop = content.scrollHeight;
    expect(content.scrollTop).toBeGreaterThan(0);
    expect(window.scrollY).toBe(0);
  });

  it('opens at a virtual point given as its anchor', async () => {
    await paintPage('light');
    const point = { x: 300, y: 200 };
    const anchor = {
      getBoundingClientRect: () => new DOMRect(point.x, point.y, 0, 0),
    };
    const Host = defineComponent({
      setup() {
        const open = ref(true);
        return () =>
          h(DatePopover, {
            anchor,
            open: open.value,
            'onUpdate:open': (value: boolean) => (open.value = value),
          });
      },
    });
    render(Host);
    const content = await panel();
    await waitFor(() => {
      const box = content.getBoundingClientRect();
      expect(Math.abs(box.left - point.x)).toBeLessThanOrEqual(1);
      expect(Math.abs(box.top - (point.y + 6))).toBeLessThanOrEqual(1);
    });
  });

  it.each(THEMES)('draws its entries and calendar at 1280 px (%s)', async (theme) => {
    await paintPage(theme);
    const { trigger } = mount(
      { value: localDateKey(new Date()), someday: true, evening: true },
      'margin: 40px',
    );
    await userEvent.click(trigger);
    const content = await panel();
    await Promise.all(content.getAnimations().map((animation) => animation.finished));
    const rows = [...content.querySelectorAll<HTMLElement>('.cvn-menu-item')];
    const lefts = new Set(rows.map((row) => Math.round(row.getBoundingClientRect().left)));
    expect(lefts.size).toBe(1);
    await screenshot(`date-popover-1280-${theme}`);
  });
});
