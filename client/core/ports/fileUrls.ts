/**
 * What the attachment and asset services need from the server: pre-signed addresses for the
 * bytes. The account folder implements them over HTTP; tests pass their own.
 */

export type AttachmentVariant = 'full' | 'thumb';

export interface UploadTarget {
  /** Pre-signed address for a PUT of the bytes. */
  url: string;
  /** The storage key to record in the row. */
  key: string;
}

export interface DownloadTarget {
  /** Pre-signed address for a GET of the bytes. */
  url: string;
}

export interface AttachmentUrlTransport {
  uploadUrl(id: string, options: { variant?: AttachmentVariant; size: number }): Promise<UploadTarget>;
  downloadUrl(id: string, options?: { variant?: AttachmentVariant }): Promise<DownloadTarget>;
}

export interface AssetUrlTransport {
  uploadUrl(id: string, options: { size: number }): Promise<UploadTarget>;
  downloadUrl(id: string): Promise<DownloadTarget>;
}
