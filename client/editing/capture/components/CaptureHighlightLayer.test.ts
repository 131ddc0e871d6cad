// @vitest-environment happy-dom
import { render } from '@testing-library/vue';
import { describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { captureHighlights } from '../captureHighlights';
import type { CaptureLayerMetrics } from '../captureTypes';
import CaptureHighlightLayer from './CaptureHighlightLayer.vue';

const METRICS: CaptureLayerMetrics = {
  fontFamily: 'Geist, sans-serif',
  fontSize: '15px',
  fontWeight: 500,
  lineHeight: '1.45',
  padding: '6px 10px',
};

function layerOf(container: Element): HTMLElement {
  const layer = container.querySelector<HTMLElement>('.cvn-capture-layer');
  if (!layer) throw new Error('no layer rendered');
  return layer;
}

describe('CaptureHighlightLayer', () => {
  it('draws the whole text, with a mark per recognised phrase, hidden from assistive technology', () => {
    const text = 'Позвонить маме завтра в 9 #семья';
    const segments = captureHighlights(text, { when: ['завтра', 'в 9'] });
    const { container } = render(CaptureHighlightLayer, { props: { segments, metrics: METRICS } });
    const layer = layerOf(container);

    expect(layer.getAttribute('aria-hidden')).toBe('true');
    expect(layer.textContent).toBe(text);
    const marks = [...layer.querySelectorAll('mark.cvn-mark')].map((m) => [
      m.getAttribute('data-kind'),
      m.textContent,
    ]);
    expect(marks).toEqual([
      ['when', 'завтра'],
      ['when', 'в 9'],
      ['tag', '#семья'],
    ]);
  });

  it('takes the owner’s font metrics', () => {
    const { container } = render(CaptureHighlightLayer, { props: { segments: [], metrics: METRICS } });
    const style = layerOf(container).style;
    expect([style.fontFamily, style.fontSize, style.fontWeight, style.lineHeight, style.padding]).toEqual([
      'Geist, sans-serif',
      '15px',
      '500',
      '1.45',
      '6px 10px',
    ]);
  });

  it('follows new segments as the text changes, and scrolls with the input on syncScroll', async () => {
    const text = ref('Кино');
    const layer = ref<InstanceType<typeof CaptureHighlightLayer> | null>(null);
    const Owner = defineComponent({
      setup: () => () =>
        h(CaptureHighlightLayer, {
          ref: layer,
          segments: captureHighlights(text.value, { when: text.value.includes('завтра') ? ['завтра'] : [] }),
          metrics: METRICS,
        }),
    });
    const { container } = render(Owner);
    expect(layerOf(container).querySelectorAll('mark')).toHaveLength(0);
    text.value = `Кино завтра #x ${'x'.repeat(200)}`;
    await nextTick();
    expect(layerOf(container).textContent).toBe(text.value);
    expect(layerOf(container).querySelectorAll('mark[data-kind="tag"]')).toHaveLength(1);

    layer.value?.syncScroll({ scrollLeft: 37 });
    expect(layerOf(container).scrollLeft).toBe(37);
    layer.value?.syncScroll({ scrollLeft: 0 });
    expect(layerOf(container).scrollLeft).toBe(0);
  });
});
