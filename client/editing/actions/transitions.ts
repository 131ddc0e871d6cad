/**
 * Enter and leave hooks for `<Transition>` / `<TransitionGroup>` with `:css="false"`, animated by
 * the element animation API. Each calls `done` exactly once: on finish, on cancel, or at the
 * latest shortly after the animation's planned end.
 */

export interface TransitionHooks {
  onEnter(el: Element, done: () => void): void;
  onLeave(el: Element, done: () => void): void;
}

/** Fade transitions allowed to start in one animation frame; the rest appear at once. */
export const FADES_PER_FRAME = 3;
/** Grace past an animation's planned end after which `done` runs anyway. */
export const DONE_FALLBACK_MS = 120;

const ENTER_EASING = 'cubic-bezier(0.16, 1, 0.3, 1)';
const LEAVE_EASING = 'cubic-bezier(0.4, 0, 0.2, 1)';

function prefersReducedMotion(): boolean {
  return (
    typeof globalThis.matchMedia === 'function' &&
    globalThis.matchMedia('(prefers-reduced-motion: reduce)').matches
  );
}

function nextFrame(run: () => void): void {
  if (typeof globalThis.requestAnimationFrame === 'function') globalThis.requestAnimationFrame(run);
  else setTimeout(run, 16);
}

let fadesThisFrame = 0;
let resetPending = false;

/** Takes one of this frame's fade slots; false once the frame's budget is spent. */
function takeFadeSlot(): boolean {
  if (!resetPending) {
    resetPending = true;
    nextFrame(() => {
      fadesThisFrame = 0;
      resetPending = false;
    });
  }
  fadesThisFrame += 1;
  return fadesThisFrame <= FADES_PER_FRAME;
}

function runAnimation(
  el: Element,
  keyframes: Keyframe[],
  duration: number,
  easing: string,
  done: () => void,
): void {
  if (typeof (el as Partial<Element>).animate !== 'function' || prefersReducedMotion()) {
    done();
    return;
  }
  let finished = false;
  const finish = (): void => {
    if (finished) return;
    finished = true;
    clearTimeout(fallback);
    done();
  };
  const fallback = setTimeout(finish, duration + DONE_FALLBACK_MS);
  const animation = el.animate(keyframes, { duration, easing });
  animation.addEventListener('finish', finish);
  animation.addEventListener('cancel', finish);
}

function withHiddenOverflow(el: Element, done: () => void): () => void {
  const style = (el as HTMLElement).style;
  const overflow = style.overflow;
  style.overflow = 'hidden';
  return () => {
    style.overflow = overflow;
    done();
  };
}

function shrink(el: Element, duration: number, done: () => void): void {
  const height = `${(el as HTMLElement).offsetHeight ?? 0}px`;
  runAnimation(
    el,
    [
      { height, opacity: 1 },
      { height: '0px', opacity: 0 },
    ],
    duration,
    LEAVE_EASING,
    withHiddenOverflow(el, done),
  );
}

export const listFadeTransition: TransitionHooks = {
  onEnter(el, done) {
    if (!takeFadeSlot()) {
      done();
      return;
    }
    runAnimation(
      el,
      [
        { opacity: 0, transform: 'translateY(-4px)' },
        { opacity: 1, transform: 'translateY(0)' },
      ],
      200,
      ENTER_EASING,
      done,
    );
  },
  onLeave(el, done) {
    if (!takeFadeSlot()) {
      done();
      return;
    }
    shrink(el, 220, done);
  },
};

export const listExpandTransition: TransitionHooks = {
  onEnter(el, done) {
    const height = `${(el as HTMLElement).scrollHeight ?? 0}px`;
    runAnimation(
      el,
      [
        { height: '0px', opacity: 0 },
        { height, opacity: 1 },
      ],
      200,
      ENTER_EASING,
      withHiddenOverflow(el, done),
    );
  },
  onLeave(el, done) {
    shrink(el, 160, done);
  },
};
