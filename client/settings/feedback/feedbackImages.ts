/** Which picked, dropped or pasted files the feedback form attaches, and the error it shows. */
import type { TextKey } from '@i18n';
import type { StorageSource } from '@shell';

export const FEEDBACK_MAX_IMAGES = 3;
export const FEEDBACK_MAX_IMAGE_BYTES = 10 * 1024 * 1024;
export const FEEDBACK_IMAGE_TYPES: readonly string[] = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];
export const FEEDBACK_EMAIL_KEY = 'cvn.feedback.email.v1';
export const FEEDBACK_MESSAGE_LIMIT = 2000;

export interface AttachError {
  key: TextKey;
  max?: number;
}

export interface AttachResult {
  added: File[];
  error: AttachError | null;
}

type Attached = Pick<File, 'name' | 'size'>;

export function chooseImages(attached: readonly Attached[], files: readonly File[]): AttachResult {
  const added: File[] = [];
  let error: AttachError | null = null;
  const same = (a: Attached, b: Attached) => a.name === b.name && a.size === b.size;
  for (const file of files) {
    if (attached.length + added.length >= FEEDBACK_MAX_IMAGES) {
      error = { key: 'feedback.attachLimit', max: FEEDBACK_MAX_IMAGES };
      break;
    }
    if (!FEEDBACK_IMAGE_TYPES.includes(file.type)) {
      error = { key: 'feedback.attachType' };
      continue;
    }
    if (file.size > FEEDBACK_MAX_IMAGE_BYTES) {
      error = { key: 'feedback.attachSize' };
      continue;
    }
    if ([...attached, ...added].some((other) => same(other, file))) continue;
    added.push(file);
  }
  return { added, error };
}

export function canSendFeedback(message: string, images: number, sending: boolean): boolean {
  return !sending && (message.trim().length >= 3 || images > 0);
}

/** The remembered reply address: the stored one whenever the key exists, else the account's. */
export function initialFeedbackEmail(storage: StorageSource, accountEmail: string | null): string {
  try {
    const stored = storage()?.getItem(FEEDBACK_EMAIL_KEY);
    if (stored !== null && stored !== undefined) return stored;
  } catch {
    // Unreadable storage: fall back to the account's address.
  }
  return accountEmail ?? '';
}

export function rememberFeedbackEmail(storage: StorageSource, email: string): void {
  try {
    storage()?.setItem(FEEDBACK_EMAIL_KEY, email);
  } catch {
    // The address is simply not remembered.
  }
}
