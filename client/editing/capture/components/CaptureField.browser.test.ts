import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { computed, defineComponent, h, ref } from 'vue';
import { captureHighlights } from '../captureHighlights';
import { parseCaptureText } from '../captureParse';
import CaptureField from './CaptureField.vue';

const METRICS = { fontSize: '16px', lineHeight: '20px', padding: '0' };
const NOW = new Date(2026, 2, 11, 14, 30);

afterEach(cleanup);

/** An owner as the capture dialogs build one: the text read live, its phrases highlighted. */
function mountField(initial = '', props: Record<string, unknown> = {}) {
  const text = ref(initial);
  const onKeydown = vi.fn();
  const onPaste = vi.fn();
  const Owner = defineComponent({
    setup() {
      const segments = computed(() => {
        const parse = parseCaptureText(text.value, NOW);
        return captureHighlights(text.value, { when: parse.whenPhrases, someday: parse.somedayPhrase });
      });
      return () =>
        h('div', { style: 'width: 200px' }, [
          h(CaptureField, {
            modelValue: text.value,
            'onUpdate:modelValue': (value: string) => (text.value = value),
            segments: segments.value,
            metrics: METRICS,
            label: 'New task',
            onKeydown,
            onPaste,
            ...props,
          }),
        ]);
    },
  });
  const view = render(Owner);
  const input = screen.getByRole('textbox', { name: 'New task' }) as HTMLInputElement;
  const layer = () => view.container.querySelector<HTMLElement>('.cvn-capture-layer')!;
  const marks = () =>
    [...layer().querySelectorAll('mark')].map((mark) => [mark.dataset.kind, mark.textContent]);
  return { view, text, input, layer, marks, onKeydown, onPaste };
}

describe('CaptureField', () => {
  it.each<[string, string | undefined, string]>([
    ['a task shows its box', 'task', 'span'],
    ['an idea shows its icon', 'idea', 'svg'],
  ])('%s before the input', (_name, markerType, element) => {
    const { input } = mountField('', { markerType });
    const marker = input.closest('.capture-field')!.firstElementChild!;
    expect(marker.getAttribute('aria-hidden')).toBe('true');
    expect(marker.firstElementChild?.tagName.toLowerCase()).toBe(element);
  });

  it('shows no marker without a type', () => {
    const { input } = mountField();
    expect(
      input.closest('.capture-field')!.querySelector('[aria-hidden="true"]:not(.cvn-capture-layer)'),
    ).toBeNull();
  });

  it.each([
    [
      'Позвонить маме завтра в 9 #семья',
      [
        ['when', 'завтра'],
        ['when', 'в 9'],
        ['tag', '#семья'],
      ],
    ],
    [
      'Call mum tomorrow at 5pm',
      [
        ['when', 'tomorrow'],
        ['when', 'at 5pm'],
      ],
    ],
    ['когда-нибудь выучить испанский', [['someday', 'когда-нибудь']]],
  ])('highlights what it reads in «%s» as it is typed', async (phrase, expected) => {
    const { input, text, marks, layer } = mountField();
    input.focus();
    await userEvent.keyboard(phrase);
    expect(text.value).toBe(phrase);
    await waitFor(() => expect(marks()).toEqual(expected));
    expect(layer().textContent).toBe(phrase);
  });

  it('keeps the layer scrolled with the input on typing, scrolling, key release and click', async () => {
    const { input, layer } = mountField();
    input.focus();
    await userEvent.keyboard('a long line that runs well past the width of the field tomorrow');
    await waitFor(() => expect(input.scrollLeft).toBeGreaterThan(0));
    await waitFor(() => expect(layer().scrollLeft).toBe(input.scrollLeft));
    await userEvent.keyboard('{Home}');
    await waitFor(() => expect(layer().scrollLeft).toBe(0));
    input.scrollLeft = 40;
    input.dispatchEvent(new Event('scroll'));
    expect(layer().scrollLeft).toBe(input.scrollLeft);
    input.scrollLeft = 10;
    await userEvent.click(input);
    expect(layer().scrollLeft).toBe(input.scrollLeft);
  });

  it('reports keys to its owner, but none typed into an IME composition', () => {
    const { input, onKeydown } = mountField('привет');
    const key = (init: KeyboardEventInit) =>
      input.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
    key({ key: 'Enter', isComposing: true });
    key({ key: 'Process', keyCode: 229 });
    expect(onKeydown).not.toHaveBeenCalled();
    key({ key: 'Enter' });
    expect(onKeydown).toHaveBeenCalledTimes(1);
    expect(onKeydown.mock.calls[0]![0].key).toBe('Enter');
  });

  it('keeps a composition out of the text until it is committed', async () => {
    const { input, text } = mountField('До');
    input.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
    input.value = 'Дом';
    input.dispatchEvent(new InputEvent('input', { bubbles: true, isComposing: true }));
    expect(text.value).toBe('До');
    input.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true }));
    await waitFor(() => expect(text.value).toBe('Дом'));
  });

  it('hands a paste to its owner with the selection it replaces', () => {
    const { input, onPaste } = mountField('before after');
    input.focus();
    input.setSelectionRange(7, 12);
    const data = new DataTransfer();
    data.setData('text/plain', 'one\ntwo');
    input.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
    );
    expect(onPaste).toHaveBeenCalledTimes(1);
    const [event, selection] = onPaste.mock.calls[0]!;
    expect((event as ClipboardEvent).clipboardData?.getData('text/plain')).toBe('one\ntwo');
    expect(selection).toEqual({ start: 7, end: 12 });
  });

  it('puts the caret where it is asked to and passes its attributes to the input', async () => {
    const field = ref<InstanceType<typeof CaptureField> | null>(null);
    const { input } = mountField('Buy milk', { ref: field, 'data-testid': 'line', enterkeyhint: 'next' });
    await waitFor(() => expect(field.value).not.toBeNull());
    field.value!.focus(3);
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([3, 3]);
    field.value!.focus();
    expect(input.selectionStart).toBe(8);
    expect(screen.getByTestId('line')).toBe(input);
    expect(input.getAttribute('enterkeyhint')).toBe('next');
  });
});
