/** What the upload drivers use of an attachment service and of the page's transfer status. */
import {
  clearTransferStatus,
  forgetScopeAttachmentService,
  scopeAttachmentService,
  setTransferStatus,
  type Attachment,
} from '@core';

export interface UploadProgress {
  onProgress(sent: number, total: number): void;
}

/** The upload side of an attachment service. */
export interface UploadingService {
  /** Whether this device holds the staged bytes; every attachment counts as staged without it. */
  hasStaged?(id: string, variant: 'full'): Promise<boolean>;
  /** True when this call stored the bytes; false when there was nothing to do. */
  upload(attachment: Attachment, options: UploadProgress): Promise<boolean>;
  discardLocal?(id: string): Promise<void>;
}

export type UploadState = 'queued' | 'inflight' | 'failed';

/** The page's transfer status map, as far as uploads write it. */
export interface UploadStatusWriter {
  set(id: string, kind: 'upload', state: UploadState, progress: number): void;
  clear(id: string): void;
}

/** Whole percent of a transfer; 0 while the total is unknown. */
export function progressPercent(sent: number, total: number): number {
  return total > 0 ? Math.round((sent / total) * 100) : 0;
}

/** Whether the service holds the staged full bytes; a service without the question says yes. */
export async function isStaged(service: UploadingService, id: string): Promise<boolean> {
  return service.hasStaged === undefined ? true : service.hasStaged(id, 'full');
}

/** The live attachments of a database whose bytes are not in storage yet. */
export async function pendingAttachments(attachments: {
  all(): Promise<Attachment[]>;
}): Promise<Attachment[]> {
  return (await attachments.all()).filter((row) => row.deletedAt == null && row.status !== 'stored');
}

/** The attachment services of mirrored workspaces, and the transfer status they report to. */
export interface ScopeAttachments {
  service(scopeId: string): UploadingService;
  forget(scopeId: string): void;
  transfers: UploadStatusWriter;
}

/** The page's transfer status map. */
export const pageUploadStatus: UploadStatusWriter = { set: setTransferStatus, clear: clearTransferStatus };

/** The page's cached workspace attachment services. */
export const pageScopeAttachments: ScopeAttachments = {
  service: scopeAttachmentService,
  forget: forgetScopeAttachmentService,
  transfers: pageUploadStatus,
};
