import { transferStatusTextKey, type Attachment, type TransferStatus } from '@core';

export type TransferLabelKey = ReturnType<typeof transferStatusTextKey>;

/** The status text of a row: none for a stored attachment (a progress bar may still show), else its transfer's. */
export function transferLabel(
  attachment: Pick<Attachment, 'status'>,
  status: TransferStatus | undefined,
): TransferLabelKey {
  return attachment.status === 'stored' ? undefined : transferStatusTextKey(status);
}

/** Whether a row shows its transfer as moving (a spinner, and a bar once progress is above 0). */
export const transferMoving = (status: TransferStatus | undefined): boolean => status?.state === 'inflight';

/** Whether a row offers retry: its transfer failed and the bytes are not stored yet. */
export function canRetry(
  attachment: Pick<Attachment, 'status'>,
  status: TransferStatus | undefined,
): boolean {
  return status?.state === 'failed' && attachment.status !== 'stored';
}

export const isImage = (attachment: Pick<Attachment, 'mime'>): boolean =>
  attachment.mime.startsWith('image/');

/**
 * A file name from a synced row made safe to save under: no path separators or control
 * characters, no trailing dots or spaces; nothing left becomes "file". The extension is kept.
 */
export function safeDownloadName(name: string): string {
  // eslint-disable-next-line no-control-regex
  const cleaned = name.replace(/[/\\\u0000-\u001f\u007f]/g, '').replace(/[. ]+$/, '');
  return cleaned.trim() === '' ? 'file' : cleaned;
}
