/**
 * How far a screen's large title has slid under the phone top bar, and the fade of that title,
 * written on the scroller as "--mobile-large-title-opacity".
 */

export const BAR_HEIGHT_PX = 56;
export const FADE_DISTANCE_PX = 40;
export const FALLBACK_THRESHOLD_PX = 48;
export const TITLE_OPACITY_PROPERTY = '--mobile-large-title-opacity';

export interface LargeTitleProgress {
  collapsed: boolean;
  progress: number;
}

let probe: HTMLElement | null = null;

/**
 * The top safe-area inset in pixels. The custom property holds an env() expression, so a hidden
 * probe padded by it is measured instead; on the desktop it is 0.
 */
export function safeAreaTop(): number {
  if (typeof document === 'undefined' || !document.body) return 0;
  if (!probe?.isConnected) {
    probe = document.createElement('div');
    probe.setAttribute('aria-hidden', 'true');
    probe.style.cssText =
      'position:fixed;top:0;left:0;width:0;height:0;visibility:hidden;pointer-events:none;padding-top:var(--safe-area-top, 0px)';
    document.body.appendChild(probe);
  }
  const value = Number.parseFloat(getComputedStyle(probe).paddingTop);
  return Number.isFinite(value) ? value : 0;
}

const clamp = (value: number) => Math.min(1, Math.max(0, value));

export function largeTitleProgress(
  scroller: HTMLElement,
  readSafeTop: () => number = safeAreaTop,
): LargeTitleProgress {
  const title =
    scroller.querySelector<HTMLElement>('[data-mobile-large-title]') ?? scroller.querySelector('h1');
  const byScroll = (): LargeTitleProgress => {
    const collapsed = scroller.scrollTop > FALLBACK_THRESHOLD_PX;
    return { collapsed, progress: collapsed ? 1 : 0 };
  };
  if (!title) return byScroll();
  const box = title.getBoundingClientRect();
  if (box.height === 0) {
    const result = byScroll();
    scroller.style.setProperty(TITLE_OPACITY_PROPERTY, result.collapsed ? '0' : '1');
    return result;
  }
  const barBottom = readSafeTop() + BAR_HEIGHT_PX;
  const progress = clamp((barBottom + FADE_DISTANCE_PX - box.bottom) / FADE_DISTANCE_PX);
  scroller.style.setProperty(TITLE_OPACITY_PROPERTY, String(1 - progress));
  return { collapsed: progress >= 1, progress };
}
