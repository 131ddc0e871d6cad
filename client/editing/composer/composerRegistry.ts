/**
 * What the inline composers share: the stack of composers the global keys and the add button can
 * open, the count of mounted composers, the triage flag of multi-select, the keyboard primer for
 * touch screens and the injection key of the selection's enter-with-row operation.
 */
import { computed, shallowRef, type InjectionKey, type Ref } from 'vue';

export interface ComposerHandle {
  /** Opens or refocuses the composer; whether it did. */
  open(): boolean;
  isOpen(): boolean;
}

const stack: ComposerHandle[] = [];
const mounted = shallowRef(0);
const triageActive = shallowRef(false);

export const composerOpen = computed(() => mounted.value > 0);

export const enterSelectWith: InjectionKey<(id: string) => void> = Symbol('enterSelectWith');

/** Adds a handle on top; the function returned removes that handle's last occurrence once. */
export function registerComposer(handle: ComposerHandle): () => void {
  stack.push(handle);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const index = stack.lastIndexOf(handle);
    if (index >= 0) stack.splice(index, 1);
  };
}

/** Opens the most recently registered composer; false when there is none or it did not open. */
export function openRegisteredComposer(): boolean {
  const handle = stack.at(-1);
  if (!handle?.isOpen()) primeMobileKeyboard();
  return handle ? handle.open() : false;
}

/** Counts a mounted composer; the function returned uncounts it exactly once. */
export function countMountedComposer(): () => void {
  mounted.value += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    mounted.value -= 1;
  };
}

export function useTriageMode(): { active: Ref<boolean> } {
  return { active: triageActive };
}

const PRIMER_LIFETIME_MS = 1_500;

/**
 * On a touch screen, focuses a hidden input inside the user's tap so the on-screen keyboard opens
 * before the real input exists.
 */
export function primeMobileKeyboard(): void {
  if (typeof matchMedia !== 'function' || !matchMedia('(pointer: coarse)').matches) return;
  const input = document.createElement('input');
  input.setAttribute('aria-hidden', 'true');
  input.tabIndex = -1;
  Object.assign(input.style, {
    position: 'fixed',
    top: '0',
    left: '0',
    width: '1px',
    height: '1px',
    padding: '0',
    border: '0',
    opacity: '0',
    fontSize: '16px',
  });
  const remove = () => {
    clearTimeout(timer);
    input.remove();
  };
  const timer = setTimeout(remove, PRIMER_LIFETIME_MS);
  input.addEventListener('blur', remove, { once: true });
  document.body.appendChild(input);
  input.focus({ preventScroll: true });
}
