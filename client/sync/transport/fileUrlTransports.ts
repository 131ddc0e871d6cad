/** Clients for the pre-signed addresses of attachment and icon bytes. */
import type {
  AssetUrlTransport,
  AttachmentUrlTransport,
  AttachmentVariant,
  DownloadTarget,
  UploadTarget,
} from '@core';
import { HttpClientBase } from './httpOptions';
import { SyncHttpError } from './syncHttpError';

const DETAIL_LIMIT = 200;

async function refusal(response: Response, what: string): Promise<SyncHttpError> {
  let detail = '';
  try {
    detail = (await response.text()).slice(0, DETAIL_LIMIT);
  } catch {
    detail = '';
  }
  const message = `${what} failed: ${response.status}` + (detail === '' ? '' : `: ${detail}`);
  return new SyncHttpError(response.status, message);
}

async function answer<T>(response: Response, what: string, withDetail: boolean): Promise<T> {
  if (response.ok) return (await response.json()) as T;
  if (withDetail) throw await refusal(response, what);
  throw new SyncHttpError(response.status, `${what} failed: ${response.status}`);
}

const segment = encodeURIComponent;

export class HttpAttachmentTransport extends HttpClientBase implements AttachmentUrlTransport {
  async uploadUrl(id: string, options: { variant?: AttachmentVariant; size: number }): Promise<UploadTarget> {
    const body = JSON.stringify({ variant: options.variant ?? 'full', size: options.size });
    const response = await this.write(`/v1/attachments/${segment(id)}/upload-url`, body);
    return answer<UploadTarget>(response, 'attachment upload-url', true);
  }

  async downloadUrl(id: string, options: { variant?: AttachmentVariant } = {}): Promise<DownloadTarget> {
    const query = new URLSearchParams({ variant: options.variant ?? 'full' });
    const response = await this.read(`/v1/attachments/${segment(id)}/download-url?${query}`);
    return answer<DownloadTarget>(response, 'attachment download-url', false);
  }
}

export class HttpAssetTransport extends HttpClientBase implements AssetUrlTransport {
  async uploadUrl(id: string, options: { size: number }): Promise<UploadTarget> {
    const response = await this.write(
      `/v1/assets/${segment(id)}/upload-url`,
      JSON.stringify({ size: options.size }),
    );
    return answer<UploadTarget>(response, 'asset upload-url', true);
  }

  async downloadUrl(id: string): Promise<DownloadTarget> {
    const response = await this.read(`/v1/assets/${segment(id)}/download-url`);
    return answer<DownloadTarget>(response, 'asset download-url', false);
  }
}
