/**
 * The bubble menu's fade in and out. The toolkit inserts the menu's element when it shows and
 * removes it at once when it hides, so the fade in runs on the inserted element and the fade out
 * on a copy left in its place for the length of the fade: inert, hidden from assistive technology
 * and removed once the fade has ended. Under reduced motion the menu appears and goes at once.
 */

export const BUBBLE_FADE_MS = 120;

export interface BubbleFade {
  onShow(): void;
  onHide(): void;
}

function prefersReducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

export function createBubbleFade(
  element: () => HTMLElement | null | undefined,
  reducedMotion: () => boolean = prefersReducedMotion,
): BubbleFade {
  let parent: Element | null = null;
  let leaving: HTMLElement | null = null;

  const dropLeaving = (): void => {
    leaving?.remove();
    leaving = null;
  };

  return {
    onShow() {
      dropLeaving();
      const menu = element();
      parent = menu?.parentElement ?? null;
      if (!menu || reducedMotion() || typeof menu.animate !== 'function') return;
      menu.animate([{ opacity: 0 }, { opacity: 1 }], { duration: BUBBLE_FADE_MS, easing: 'ease-out' });
    },
    onHide() {
      dropLeaving();
      const menu = element();
      if (!menu || !parent?.isConnected || reducedMotion() || typeof menu.animate !== 'function') return;
      const copy = menu.cloneNode(true) as HTMLElement;
      copy.setAttribute('aria-hidden', 'true');
      copy.inert = true;
      copy.removeAttribute('tabindex');
      copy.style.visibility = 'visible';
      copy.style.opacity = '1';
      copy.style.pointerEvents = 'none';
      parent.append(copy);
      leaving = copy;
      const fade = copy.animate([{ opacity: 1 }, { opacity: 0 }], {
        duration: BUBBLE_FADE_MS,
        easing: 'ease-in',
        fill: 'forwards',
      });
      const done = (): void => {
        if (leaving === copy) dropLeaving();
        else copy.remove();
      };
      fade.finished.then(done, done);
    },
  };
}
