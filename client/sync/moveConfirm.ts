/**
 * The one open confirmation of a move into or out of a shared workspace, and its answer.
 */
import { shallowRef, type ShallowRef } from 'vue';

export interface MoveConfirmRequest {
  title: string;
  description: string;
  confirmLabel: string;
  danger?: boolean;
}

export interface PendingMoveConfirm extends MoveConfirmRequest {
  resolve(answer: boolean): void;
}

export const pendingMoveConfirm: ShallowRef<PendingMoveConfirm | null> = shallowRef(null);

/** Clears the open confirmation and gives its waiting move the answer; nothing when none is open. */
export function answerMoveConfirm(answer: boolean): void {
  const pending = pendingMoveConfirm.value;
  if (!pending) return;
  pendingMoveConfirm.value = null;
  pending.resolve(answer);
}

/** Asks the user; a confirmation still open is answered with false first. */
export function askMoveConfirm(request: MoveConfirmRequest): Promise<boolean> {
  answerMoveConfirm(false);
  return new Promise<boolean>((resolve) => {
    pendingMoveConfirm.value = { ...request, resolve };
  });
}
