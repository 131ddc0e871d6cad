/**
 * Haptic ticks through the platform. A device without haptics, or a platform that refuses, simply
 * gives no tick: callers never wait for it and never see its failure.
 */
import { usePlatform, type ImpactStyle } from '@core';

export function selectionTick(): void {
  try {
    void usePlatform()
      .feedback.selection()
      .catch(() => {});
  } catch {
    // No platform feedback here.
  }
}

export function impactTick(style: ImpactStyle = 'medium'): void {
  try {
    void usePlatform()
      .feedback.impact(style)
      .catch(() => {});
  } catch {
    // No platform feedback here.
  }
}
