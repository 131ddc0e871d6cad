import '../../assets/styles/global.css';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { defineComponent, h, ref } from 'vue';
import { PhBell } from '@phosphor-icons/vue';
import { createMemoryStorage } from '@core/testing';
import { createAppearance } from '@shell';
import {
  SettingsActionRow,
  SettingsRow,
  SettingsSection,
  SettingsSegmented,
  SettingsToggle,
} from '@settings';
import { useI18n } from '@i18n';

const storage = createMemoryStorage();
const appearance = createAppearance({ storage: () => storage, syncSystemBars: async () => undefined });
beforeAll(() => {
  appearance();
});
afterEach(() => {
  cleanup();
  appearance().setTheme('light');
});

const options = [
  { id: 'all', label: 'All devices' },
  { id: 'this', label: 'This device' },
  { id: 'none', label: 'Nowhere' },
];

const size = (element: Element) => {
  const box = element.getBoundingClientRect();
  return [Math.round(box.width), Math.round(box.height)];
};

describe('SettingsSegmented', () => {
  it('reports the id of the pressed segment, also when it is already selected', async () => {
    const view = render(SettingsSegmented, {
      props: { modelValue: 'this', options },
      attrs: { 'aria-label': 'Where' },
    });
    const group = screen.getByRole('group', { name: 'Where' });
    const segments = [...group.querySelectorAll('button')].map((button) => button.textContent?.trim());
    expect(segments).toEqual(['All devices', 'This device', 'Nowhere']);
    expect(screen.getByRole('button', { name: 'This device', pressed: true })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'All devices', pressed: false })).toBeTruthy();

    await userEvent.click(screen.getByRole('button', { name: 'This device' }));
    await userEvent.click(screen.getByRole('button', { name: 'Nowhere' }));
    expect(view.emitted('update:modelValue')).toEqual([['this'], ['none']]);
    // The page decides: without a new value the selection stays where it was.
    expect(screen.getByRole('button', { name: 'This device', pressed: true })).toBeTruthy();
  });

  it('shows no pressed segment for a value that matches no option', () => {
    render(SettingsSegmented, { props: { modelValue: 'elsewhere', options } });
    expect(screen.queryAllByRole('button', { pressed: true })).toHaveLength(0);
    expect(screen.getAllByRole('button', { pressed: false })).toHaveLength(3);
  });

  it('is used from the keyboard: arrows move between segments, Enter and Space choose', async () => {
    const view = render(SettingsSegmented, { props: { modelValue: 'all', options } });
    screen.getByRole('button', { name: 'All devices' }).focus();
    await userEvent.keyboard('{ArrowRight}');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'This device' }));
    await userEvent.keyboard('{Enter}');
    await userEvent.keyboard('{ArrowLeft}{ArrowLeft}');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Nowhere' }));
    await userEvent.keyboard(' ');
    expect(view.emitted('update:modelValue')).toEqual([['this'], ['none']]);
  });

  it('takes the full width in equal shares of at least 44 px on a narrow window', async () => {
    await page.viewport(390, 844);
    render(() => h('div', { style: 'width: 300px' }, [h(SettingsSegmented, { modelValue: 'all', options })]));
    const group = screen.getByRole('group');
    const widths = [...group.querySelectorAll('button')].map((button) => size(button));
    expect(size(group)[0]).toBe(300);
    expect(new Set(widths.map(([width]) => width)).size).toBe(1);
    widths.forEach(([, height]) => expect(height).toBeGreaterThanOrEqual(44));
    await page.viewport(1280, 800);
  });

  it.each(['light', 'paper', 'dark'] as const)(
    'sets the pressed segment apart from the track in %s',
    (theme) => {
      appearance().setTheme(theme);
      render(SettingsSegmented, { props: { modelValue: 'this', options } });
      const background = (name: string) =>
        getComputedStyle(screen.getByRole('button', { name })).backgroundColor;
      const track = getComputedStyle(screen.getByRole('group')).backgroundColor;
      expect(background('All devices')).toBe('rgba(0, 0, 0, 0)');
      expect([track, 'rgba(0, 0, 0, 0)']).not.toContain(background('This device'));
    },
  );

  const themeKeys = ['themeSystem', 'themeLight', 'themePaper', 'themeDark'] as const;
  const densityKeys = ['densityCompact', 'densityCozy', 'densityComfortable'] as const;
  it.each(
    (['en', 'ru'] as const).flatMap((locale) => [
      [locale, 'theme', themeKeys],
      [locale, 'density', densityKeys],
    ]),
  )('shows the %s %s labels whole on a 390 px window', async (locale, _name, keys) => {
    const { t, setLocale } = useI18n();
    setLocale(locale);
    await page.viewport(390, 844);
    const choices = keys.map((key) => ({ id: key, label: t(`settings.${key}`) }));
    render(() =>
      h('div', { style: 'width: 326px' }, [h(SettingsSegmented, { modelValue: keys[1], options: choices })]),
    );
    for (const label of screen.getByRole('group').querySelectorAll('span')) {
      expect(label.scrollWidth, label.textContent ?? '').toBeLessThanOrEqual(label.clientWidth);
    }
    await page.viewport(1280, 800);
    setLocale('en');
  });
});

describe('SettingsToggle', () => {
  it('is a named switch that reports the negated value and changes only with its value', async () => {
    const view = render(SettingsToggle, { props: { modelValue: false, label: 'Reminders' } });
    const toggle = screen.getByRole('switch', { name: 'Reminders' });
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    await userEvent.click(toggle);
    expect(view.emitted('update:modelValue')).toEqual([[true]]);
    // A page that ignores the event leaves the switch as it was.
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    await view.rerender({ modelValue: true, label: 'Reminders' });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    toggle.focus();
    await userEvent.keyboard(' ');
    await userEvent.keyboard('{Enter}');
    expect(view.emitted('update:modelValue')).toEqual([[true], [false], [false]]);
  });

  it('follows a page that keeps its value through v-model', async () => {
    const Page = defineComponent(() => {
      const on = ref(false);
      return () =>
        h(SettingsToggle, {
          modelValue: on.value,
          label: 'Preview',
          'onUpdate:modelValue': (v: boolean) => (on.value = v),
        });
    });
    render(Page);
    const toggle = screen.getByRole('switch', { name: 'Preview' });
    await userEvent.click(toggle);
    expect(toggle.getAttribute('aria-checked')).toBe('true');
  });

  it.each([
    [1280, 800, [38, 22]],
    [390, 844, [51, 31]],
  ])('has its track size at %i x %i px', async (width, height, track) => {
    await page.viewport(width, height);
    render(SettingsToggle, { props: { modelValue: true, label: 'Sized' } });
    const toggle = screen.getByRole('switch', { name: 'Sized' });
    expect(size(toggle.firstElementChild!)).toEqual(track);
    if (width < 768) expect(size(toggle)).toEqual([55, 44]);
    await page.viewport(1280, 800);
  });

  it('when disabled is drawn at 45 % opacity and reports nothing', async () => {
    const view = render(SettingsToggle, { props: { modelValue: true, label: 'Locked', disabled: true } });
    const toggle = screen.getByRole('switch', { name: 'Locked' });
    expect(toggle).toHaveProperty('disabled', true);
    expect(getComputedStyle(toggle).opacity).toBe('0.45');
    toggle.click();
    expect(view.emitted('update:modelValue')).toBeUndefined();
  });
});

describe('SettingsSection', () => {
  const placement = () => {
    const section = document.querySelector('[data-settings-group]')!;
    const body = section.querySelector('[data-settings-group-body]')!;
    const text = screen.getByText('What these settings do');
    return text.compareDocumentPosition(body) & Node.DOCUMENT_POSITION_FOLLOWING ? 'above' : 'below';
  };

  it.each([
    [1280, 800, 'Device', 'above'],
    [390, 844, 'Device', 'below'],
    [1280, 800, undefined, 'below'],
    [390, 844, undefined, 'below'],
  ])(
    'at %i x %i px with the title %s shows the description %s the card',
    async (width, height, title, where) => {
      await page.viewport(width, height);
      render(SettingsSection, {
        props: { title, description: 'What these settings do' },
        slots: { default: () => [h(SettingsRow, { label: 'One' }), h(SettingsRow, { label: 'Two' })] },
      });
      expect(screen.getAllByText('What these settings do')).toHaveLength(1);
      expect(placement()).toBe(where);
      if (title) expect(screen.getByRole('heading', { level: 2, name: title })).toBeTruthy();
      const body = document.querySelector('[data-settings-group-body]')!;
      expect(body.classList.contains('cvn-settings-group')).toBe(true);
      await page.viewport(1280, 800);
    },
  );

  it('separates consecutive rows of a card by a top border on wide windows', async () => {
    render(SettingsSection, {
      props: { title: 'Device' },
      slots: { default: () => [h(SettingsRow, { label: 'One' }), h(SettingsRow, { label: 'Two' })] },
    });
    const rows = document.querySelectorAll('[data-settings-row]');
    expect(getComputedStyle(rows[0]!).borderTopWidth).toBe('0px');
    expect(getComputedStyle(rows[1]!).borderTopWidth).toBe('1px');
  });

  it('leaves the body plain without a card', () => {
    render(SettingsSection, { props: { card: false }, slots: { default: () => 'Plain' } });
    expect(
      document.querySelector('[data-settings-group-body]')!.classList.contains('cvn-settings-group'),
    ).toBe(false);
  });
});

describe('SettingsRow', () => {
  it('is a button of type button only when interactive, with its control at the right end', () => {
    render(() =>
      h('div', { style: 'width: 600px' }, [
        h(SettingsRow, { label: 'Static', description: 'Plain', hint: '12:00' }, () =>
          h(SettingsToggle, { modelValue: false, label: 'Control' }),
        ),
        h(SettingsRow, { label: 'Tap me', interactive: true }),
      ]),
    );
    expect(screen.queryByRole('button', { name: /Static/ })).toBeNull();
    const tap = screen.getByRole('button', { name: 'Tap me' });
    expect(tap.getAttribute('type')).toBe('button');
    const row = screen.getByText('Static').closest('[data-settings-row]')!.getBoundingClientRect();
    const control = screen.getByRole('switch', { name: 'Control' }).getBoundingClientRect();
    expect(Math.round(row.right - control.right)).toBe(15);
    expect(screen.getByText('12:00')).toBeTruthy();
  });

  it('puts the control on a line of its own below 480 px when it stacks', async () => {
    await page.viewport(390, 844);
    render(SettingsRow, {
      props: { label: 'Delivery', stackOnMobile: true },
      slots: { default: () => h(SettingsSegmented, { modelValue: 'all', options }) },
    });
    const label = screen.getByText('Delivery').getBoundingClientRect();
    const group = screen.getByRole('group').getBoundingClientRect();
    expect(group.top).toBeGreaterThanOrEqual(label.bottom);
    expect(Math.round(group.width)).toBe(390 - 32);
    await page.viewport(1280, 800);
  });
});

describe('SettingsActionRow', () => {
  it('with href is a link to a new window that ignores disabled', async () => {
    render(SettingsActionRow, {
      props: { label: 'Privacy', href: 'https://example.com/privacy', disabled: true, end: 'external' },
      attrs: { 'data-testid': 'privacy' },
    });
    const link = screen.getByRole('link', { name: 'Privacy' });
    expect(link.getAttribute('href')).toBe('https://example.com/privacy');
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    expect(link.hasAttribute('disabled')).toBe(false);
    expect(link.dataset.testid).toBe('privacy');
    expect(link.hasAttribute('data-settings-row')).toBe(true);
    expect(getComputedStyle(link).opacity).toBe('1');
  });

  it('as a button has type button, takes disabled and passes its attributes through', async () => {
    let presses = 0;
    const view = render(SettingsActionRow, {
      props: {
        label: 'Send test',
        description: 'Rings in five seconds',
        icon: PhBell,
        value: 'Granted',
        end: 'chevron',
      },
      attrs: { 'aria-expanded': 'false', onClick: () => presses++ },
    });
    const button = screen.getByRole('button', { name: /Send test/ });
    expect(button.getAttribute('type')).toBe('button');
    expect(button.getAttribute('aria-expanded')).toBe('false');
    await userEvent.click(button);
    expect(presses).toBe(1);
    await view.rerender({ label: 'Send test', disabled: true });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(getComputedStyle(button).opacity).toBe('0.45');
  });

  it('as a div is static and keeps its value inside 60 % of the row', () => {
    render(() =>
      h('div', { style: 'width: 500px' }, [
        h(SettingsActionRow, { as: 'div', label: 'Version', value: 'x'.repeat(300), mono: true }),
      ]),
    );
    expect(screen.queryByRole('button')).toBeNull();
    const row = screen.getByText('Version').closest('[data-settings-row]')!;
    expect(getComputedStyle(row).cursor).toBe('default');
    const value = screen.getByText('x'.repeat(300));
    expect(value.getBoundingClientRect().width).toBeLessThanOrEqual(300);
    expect(value.scrollWidth).toBeGreaterThan(value.clientWidth);
  });

  it.each([
    [1280, 800, 44, 16],
    [390, 844, 56, 32],
  ])(
    'at %i x %i px is at least %i px high with a %i px icon tile',
    async (width, height, minHeight, tile) => {
      await page.viewport(width, height);
      render(SettingsActionRow, { props: { label: 'Test', icon: PhBell, danger: true } });
      const button = screen.getByRole('button', { name: 'Test' });
      expect(button.getBoundingClientRect().height).toBeGreaterThanOrEqual(minHeight);
      expect(size(button.querySelector('span')!)).toEqual([tile, tile]);
      await page.viewport(1280, 800);
    },
  );
});
