/**
 * The page's one toast queue: short messages at the bottom of the window, each with at most one
 * action. Timers run from the moment a message is added, whether a host shows it or not.
 */
import { reactive } from 'vue';

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface ToastMessage {
  id: number;
  message: string;
  action?: ToastAction;
}

export const TOAST_DURATION_MS = 2_600;
export const TOAST_ACTION_DURATION_MS = 6_000;

export interface ToastQueue {
  toasts: ToastMessage[];
  showToast(message: string, action?: ToastAction, durationMs?: number): void;
  dismiss(id: number): void;
  /** Runs the message's action, then removes it; an action that throws leaves it queued. */
  choose(id: number): void;
}

export function createToastQueue(): ToastQueue {
  const toasts = reactive<ToastMessage[]>([]);
  let lastId = 0;

  const dismiss = (id: number) => {
    const index = toasts.findIndex((toast) => toast.id === id);
    if (index >= 0) toasts.splice(index, 1);
  };

  return {
    toasts,
    dismiss,
    showToast(message, action, durationMs) {
      const id = ++lastId;
      toasts.push(action ? { id, message, action } : { id, message });
      const duration = durationMs ?? (action ? TOAST_ACTION_DURATION_MS : TOAST_DURATION_MS);
      if (duration > 0) setTimeout(() => dismiss(id), duration);
    },
    choose(id) {
      const toast = toasts.find((entry) => entry.id === id);
      if (!toast) return;
      toast.action?.run();
      dismiss(id);
    },
  };
}

const pageQueue = createToastQueue();

/** Adds a message; 2,600 ms by default, 6,000 ms with an action, kept until dismissed at 0 or less. */
export const showToast: ToastQueue['showToast'] = pageQueue.showToast;

export function useToast(): Pick<ToastQueue, 'toasts' | 'dismiss' | 'choose'> {
  return { toasts: pageQueue.toasts, dismiss: pageQueue.dismiss, choose: pageQueue.choose };
}
