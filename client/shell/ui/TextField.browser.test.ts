import { afterEach, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { defineComponent, h, ref } from 'vue';
import Button from './Button.vue';
import SelectField from './SelectField.vue';
import TextField from './TextField.vue';
import { contrast } from '../testing/contrast';
import { paintPage } from '../testing/paintedPage';

afterEach(async () => {
  cleanup();
  paintPage();
  await page.viewport(1280, 800);
});

/** Draws the field in a frame of the given width, bound to a value the test reads back. */
function field(props: Record<string, unknown> = {}, frameWidth = 360) {
  const value = ref('');
  const Host = defineComponent({
    setup: () => () =>
      h('div', { style: `width:${frameWidth}px;padding:16px;background:var(--color-surface)` }, [
        h(
          TextField,
          {
            label: 'Name',
            ...props,
            modelValue: value.value,
            'onUpdate:modelValue': (next: string) => (value.value = next),
          },
          props.trailing ? { trailing: () => h(Button, null, { default: () => 'Copy link' }) } : {},
        ),
      ]),
  });
  render(Host);
  return { value, input: screen.getByRole('textbox') as HTMLInputElement };
}

const themes = ['light', 'dark'] as const;

describe('the kit fields', () => {
  it('ties its label and hint to the input and writes what is typed', async () => {
    const { value } = field({ hint: 'Shown in the sidebar', placeholder: 'Trip' });
    const input = screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement;
    const hint = document.getElementById(input.getAttribute('aria-describedby') ?? '');
    expect(hint?.textContent).toBe('Shown in the sidebar');
    expect(input.placeholder).toBe('Trip');
    expect(input.getAttribute('aria-invalid')).toBeNull();
    await userEvent.type(input, 'Baikal');
    expect(value.value).toBe('Baikal');
  });

  it('announces an error, describes the input by it and draws the border in the danger colour', () => {
    const { input } = field({ hint: 'Your e-mail', error: 'This address cannot be reached' });
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe('This address cannot be reached');
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(input.getAttribute('aria-describedby')?.split(' ')).toContain(alert.id);
    expect(getComputedStyle(input).borderTopColor).toBe(getComputedStyle(alert).color);
  });

  it('passes disabled to the input and dims its text', () => {
    const enabled = getComputedStyle(field().input).color;
    cleanup();
    const { input } = field({ disabled: true });
    expect(input.disabled).toBe(true);
    expect(getComputedStyle(input).color).not.toBe(enabled);
  });

  it.each(themes)('in the %s theme shows a focus ring that stands out from the field', async (theme) => {
    paintPage(theme);
    const { input } = field();
    const resting = getComputedStyle(input).borderTopColor;
    await userEvent.tab();
    expect(document.activeElement).toBe(input);
    const style = getComputedStyle(input);
    expect(style.borderTopColor).not.toBe(resting);
    expect(contrast(style.borderTopColor, style.backgroundColor)).toBeGreaterThanOrEqual(3);
  });

  it.each(
    (
      [
        [1280, 800, 32, 36],
        [390, 844, 40, 40],
      ] as const
    ).flatMap(([width, height, small, medium]) =>
      themes.map((theme) => [width, height, small, medium, theme] as const),
    ),
  )(
    'at %i x %i px a small field is %i px and a dialog field %i px high, in the %s theme, and fits its frame',
    async (width, height, small, medium, theme) => {
      await page.viewport(width, height);
      paintPage(theme);
      const frameWidth = Math.min(360, width - 32);
      field({ size: 'md', hint: 'Anyone with this link can join', mono: true, trailing: true }, frameWidth);
      const input = screen.getByRole('textbox', { name: 'Name' });
      expect(input.getBoundingClientRect().height).toBe(medium);
      const frame = input.closest('.kit-field')!.getBoundingClientRect();
      const button = screen.getByRole('button', { name: 'Copy link' }).getBoundingClientRect();
      for (const box of [input.getBoundingClientRect(), button]) {
        expect(box.left).toBeGreaterThanOrEqual(frame.left);
        expect(box.right).toBeLessThanOrEqual(frame.right + 0.5);
      }
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
      await page.screenshot({ path: `../../../build/screens/kit/text-field-${theme}-${width}.png` });
      cleanup();
      field({ size: 'sm' });
      expect(screen.getByRole('textbox').getBoundingClientRect().height).toBe(small);
    },
  );

  it.each([
    [1280, 800, 40, '13px'],
    [390, 844, 44, '16px'],
  ])(
    'at %i x %i px a settings row field is %i px high with %s text and passes its attributes on',
    async (width, height, tall, font) => {
      await page.viewport(width, height);
      const { input, value } = field({ size: 'lg', type: 'email', autocomplete: 'email' });
      expect(Math.round(input.getBoundingClientRect().height)).toBe(tall);
      expect(getComputedStyle(input).fontSize).toBe(font);
      expect(input.type).toBe('email');
      expect(input.autocomplete).toBe('email');
      await userEvent.type(input, 'a');
      expect(value.value).toBe('a');
    },
  );

  it.each([
    [1280, 36],
    [390, 40],
  ])(
    'at %i px wide the select field is as high as a dialog text field, labelled, and writes the choice',
    async (width, height) => {
      await page.viewport(width, 800);
      const role = ref<'member' | 'guest'>('member');
      render({
        setup: () => () =>
          h(SelectField<'member' | 'guest'>, {
            label: 'Role',
            options: [
              { value: 'member', label: 'Member' },
              { value: 'guest', label: 'Guest' },
            ],
            modelValue: role.value,
            'onUpdate:modelValue': (next: 'member' | 'guest') => (role.value = next),
          }),
      });
      const select = screen.getByRole('combobox', { name: 'Role' });
      expect(select.getBoundingClientRect().height).toBe(height);
      await userEvent.selectOptions(select, 'guest');
      expect(role.value).toBe('guest');
    },
  );
});
