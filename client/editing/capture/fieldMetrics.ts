/** The font of a capture input as a style, shared by the input and the highlight layer under it. */
import type { CaptureLayerMetrics } from './captureTypes';

export function fontStyleOf(metrics: CaptureLayerMetrics) {
  return {
    fontFamily: metrics.fontFamily ?? 'inherit',
    fontSize: metrics.fontSize,
    fontWeight: metrics.fontWeight ?? 'inherit',
    lineHeight: metrics.lineHeight,
    letterSpacing: metrics.letterSpacing ?? 'normal',
  };
}
