/**
 * Registrations that wait until the pointer first reaches their element: a list of thousands of rows
 * then sets up none of its drag sources and drop targets at mount. One set of listeners on the
 * document, in the capture phase, runs a waiting registration before the drag library's own
 * listeners see the event (a hover or press before a drag, a drag entering a row).
 */
const waiting = new WeakMap<Node, () => void>();
const WAKING_EVENTS = ['pointerover', 'pointerdown', 'dragstart', 'dragenter'] as const;
let listening = false;

function wakeFrom(event: Event) {
  for (let node = event.target as Node | null; node; node = node.parentNode) {
    const register = waiting.get(node);
    if (!register) continue;
    waiting.delete(node);
    register();
  }
}

function listen() {
  if (listening || typeof document === 'undefined') return;
  listening = true;
  for (const type of WAKING_EVENTS)
    document.addEventListener(type, wakeFrom, { capture: true, passive: true });
}

/** Runs `register` the first time a pointer or a drag reaches the element; the returned call cancels it. */
export function registerOnFirstUse(element: HTMLElement, register: () => void): () => void {
  listen();
  waiting.set(element, register);
  return () => {
    if (waiting.get(element) === register) waiting.delete(element);
  };
}
