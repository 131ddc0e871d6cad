import { render } from '@testing-library/vue';
import { afterEach, describe, expect, it } from 'vitest';
import { cdp, page } from 'vitest/browser';
import { defineComponent, h, nextTick, ref } from 'vue';
import { captureHighlights } from '../captureHighlights';
import type { HighlightPhrases } from '../captureHighlights';
import type { CaptureLayerMetrics } from '../captureTypes';
import CaptureHighlightLayer from './CaptureHighlightLayer.vue';

const METRICS: CaptureLayerMetrics = {
  fontFamily: 'sans-serif',
  fontSize: '16px',
  fontWeight: 500,
  lineHeight: '1.45',
  padding: '7px 11px', // 6 px of padding and 1 px of border on the input
};
const INPUT_STYLE = [
  'position: relative',
  'display: block',
  'box-sizing: border-box',
  'width: 240px',
  'margin: 0',
  'padding: 6px 10px',
  'border: 1px solid #888',
  'background: transparent',
  'font-family: sans-serif',
  'font-size: 16px',
  'font-weight: 500',
  'line-height: 1.45',
  'letter-spacing: normal',
].join(';');

/** An owner as a capture input builds it: a box holding the layer, then the input over it. */
async function mountOwner(text: string, phrases: HighlightPhrases) {
  const layer = ref<InstanceType<typeof CaptureHighlightLayer> | null>(null);
  const Owner = defineComponent({
    setup: () => () =>
      h('div', { style: 'position: relative; width: 240px; margin: 20px' }, [
        h(CaptureHighlightLayer, {
          ref: layer,
          segments: captureHighlights(text, phrases),
          metrics: METRICS,
        }),
        h('input', { value: text, 'aria-label': 'Capture', style: INPUT_STYLE }),
      ]),
  });
  const view = render(Owner);
  await nextTick();
  const input = view.getByRole('textbox', { name: 'Capture' }) as HTMLInputElement;
  const box = view.container.querySelector<HTMLElement>('.cvn-capture-layer');
  if (!box || !layer.value) throw new Error('layer not mounted');
  return { view, input, box, layer: layer.value };
}

/** The width of `text` drawn in the input's own font. */
function textWidth(input: HTMLInputElement, text: string): number {
  const context = document.createElement('canvas').getContext('2d');
  if (!context) throw new Error('no canvas');
  context.font = getComputedStyle(input).font;
  return context.measureText(text).width;
}

function marks(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>('mark.cvn-mark')];
}

afterEach(async () => {
  await cdp().send('Emulation.setEmulatedMedia', { features: [] });
  document.body.innerHTML = '';
});

describe('the highlight layer in a real layout', () => {
  it('lies exactly under its input and puts each mark under the glyphs of its phrase', async () => {
    const text = 'Позвонить завтра #семья';
    const { input, box } = await mountOwner(text, { when: ['завтра'] });
    const inputBox = input.getBoundingClientRect();
    const layerBox = box.getBoundingClientRect();
    expect([layerBox.left, layerBox.top, layerBox.width, layerBox.height]).toEqual([
      inputBox.left,
      inputBox.top,
      inputBox.width,
      inputBox.height,
    ]);

    const contentLeft = inputBox.left + 11;
    for (const mark of marks(box)) {
      const start = text.indexOf(mark.textContent ?? '');
      const rect = mark.getBoundingClientRect();
      expect(rect.left - contentLeft).toBeCloseTo(textWidth(input, text.slice(0, start)), 0);
      expect(rect.width).toBeCloseTo(textWidth(input, mark.textContent ?? ''), 0);
      expect(rect.top).toBeGreaterThanOrEqual(inputBox.top);
      expect(rect.bottom).toBeLessThanOrEqual(inputBox.bottom);
    }
  });

  it('draws transparent glyphs, lets the pointer through to the input and tints each kind', async () => {
    document.documentElement.style.setProperty('--tint-inbox', 'rgb(0, 0, 255)');
    document.documentElement.style.setProperty('--tint-ideas', 'rgb(255, 0, 0)');
    document.documentElement.style.removeProperty('--tint-someday');
    document.documentElement.style.setProperty('--accent', 'rgb(0, 128, 0)');
    const { input, box } = await mountOwner('когда-нибудь завтра #x', {
      someday: 'когда-нибудь',
      when: ['завтра'],
    });
    const [someday, when, tag] = marks(box);
    if (!someday || !when || !tag) throw new Error('marks missing');

    for (const mark of [someday, when, tag]) expect(getComputedStyle(mark).color).toBe('rgba(0, 0, 0, 0)');
    expect(getComputedStyle(box).pointerEvents).toBe('none');
    const rect = when.getBoundingClientRect();
    expect(document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2)).toBe(input);

    const fill = (mark: HTMLElement): string =>
      getComputedStyle(mark).getPropertyValue('--cvn-mark-tint').trim();
    expect([fill(when), fill(tag), fill(someday)]).toEqual([
      'rgb(0, 0, 255)',
      'rgb(255, 0, 0)',
      'rgb(0, 128, 0)',
    ]);
    expect(getComputedStyle(when).borderRadius).toBe('5px');
  });

  it.each([
    ['light', 'rgb(255, 255, 255)', 'rgb(24, 24, 27)'],
    ['dark', 'rgb(24, 24, 27)', 'rgb(244, 244, 245)'],
  ])('keeps the bands behind readable glyphs in the %s theme', async (theme, background, text) => {
    const root = document.documentElement.style;
    root.setProperty('--tint-inbox', 'oklch(0.6 0.19 255)');
    root.setProperty('--tint-ideas', 'oklch(0.7 0.17 70)');
    root.setProperty('--tint-someday', 'oklch(0.6 0.12 300)');
    root.setProperty('--color-text', text);
    document.body.style.background = background;
    const { input, box } = await mountOwner('Идея: когда-нибудь завтра в 9 #семья', {
      type: 'Идея:',
      someday: 'когда-нибудь',
      when: ['завтра', 'в 9'],
    });
    input.style.color = text;
    input.style.width = '420px';
    (box.parentElement as HTMLElement).style.width = '420px';
    await nextTick();
    expect(marks(box).map((mark) => mark.dataset.kind)).toEqual(['type', 'someday', 'when', 'when', 'tag']);
    for (const mark of marks(box)) {
      expect(mark.getBoundingClientRect().right).toBeLessThanOrEqual(input.getBoundingClientRect().right);
    }
    await page.screenshot({
      element: box.parentElement as HTMLElement,
      path: `../../../test-results/screenshots/capture-highlight-layer-${theme}.png`,
    });
    document.body.style.background = '';
  });

  it('follows the input’s sideways scroll all the way to the end of a long line', async () => {
    const text = `${'длинная строка '.repeat(12)}завтра`;
    const { input, box, layer } = await mountOwner(text, { when: ['завтра'] });
    input.scrollLeft = input.scrollWidth;
    expect(input.scrollLeft).toBeGreaterThan(0);
    layer.syncScroll(input);
    expect(box.scrollLeft).toBe(input.scrollLeft);

    const [when] = marks(box);
    const inputBox = input.getBoundingClientRect();
    const expected =
      inputBox.left + 11 + textWidth(input, text.slice(0, text.indexOf('завтра'))) - input.scrollLeft;
    expect(when?.getBoundingClientRect().left ?? 0).toBeCloseTo(expected, 0);

    input.scrollLeft = 0;
    layer.syncScroll(input);
    expect(box.scrollLeft).toBe(0);
  });

  it('grows new marks in, and shows them at once when reduced motion is asked for', async () => {
    const first = await mountOwner('завтра', { when: ['завтра'] });
    const [animated] = marks(first.box);
    expect(animated && getComputedStyle(animated).animationName).toBe('cvn-mark-grow');
    expect(animated && getComputedStyle(animated).animationDuration).toBe('0.32s');
    first.view.unmount();

    await cdp().send('Emulation.setEmulatedMedia', {
      features: [{ name: 'prefers-reduced-motion', value: 'reduce' }],
    });
    const second = await mountOwner('завтра', { when: ['завтра'] });
    const [still] = marks(second.box);
    expect(still && getComputedStyle(still).animationName).toBe('none');
  });
});
