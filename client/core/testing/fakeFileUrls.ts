/**
 * File URL clients over the fake object store: they hand out addresses of the store, record
 * every call, and can answer a status such as 404, 409 or 500 instead, carried as `status` on
 * the error as the HTTP clients do.
 */
import type { AssetUrlTransport, AttachmentUrlTransport, AttachmentVariant } from '../ports/fileUrls';
import { createFakeObjectStore, type FakeObjectStore } from './fakeObjectStore';

export const FAKE_OBJECTS_ORIGIN = 'https://objects.test';

export interface FileUrlCall {
  kind: 'attachments' | 'assets';
  op: 'upload' | 'download';
  id: string;
  variant: AttachmentVariant;
  size?: number;
}

export interface FakeFileUrls {
  readonly store: FakeObjectStore;
  readonly calls: FileUrlCall[];
  readonly attachments: AttachmentUrlTransport;
  readonly assets: AssetUrlTransport;
  /** The next URL request fails with this status (and the text, when given). */
  failNext(status: number, text?: string): void;
  /** Runs before each URL request is answered; a test lands a change there. */
  onCall?: (call: FileUrlCall) => Promise<void> | void;
  /** The object key of a file's variant. */
  keyOf(kind: FileUrlCall['kind'], id: string, variant?: AttachmentVariant): string;
}

export class FakeUrlError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
    this.name = 'FakeUrlError';
  }
}

export function createFakeFileUrls(store: FakeObjectStore = createFakeObjectStore()): FakeFileUrls {
  const failures: Array<{ status: number; text?: string }> = [];
  const keyOf = (kind: FileUrlCall['kind'], id: string, variant: AttachmentVariant = 'full') =>
    `${kind}/${encodeURIComponent(id)}/${variant}`;

  async function answer(call: FileUrlCall): Promise<{ url: string; key: string }> {
    fake.calls.push(call);
    await fake.onCall?.(call);
    const failure = failures.shift();
    const what = `${call.kind === 'attachments' ? 'attachment' : 'asset'} ${call.op}-url`;
    if (failure !== undefined) {
      const detail = failure.text === undefined ? '' : `: ${failure.text}`;
      throw new FakeUrlError(failure.status, `${what} failed: ${failure.status}${detail}`);
    }
    const key = keyOf(call.kind, call.id, call.variant);
    if (call.op === 'download' && !store.objects.has(`${FAKE_OBJECTS_ORIGIN}/o/${key}`)) {
      throw new FakeUrlError(404, `${what} failed: 404`);
    }
    return { url: `${FAKE_OBJECTS_ORIGIN}/o/${key}?sig=${call.op}`, key };
  }

  const fake: FakeFileUrls = {
    store,
    calls: [],
    failNext(status, text) {
      failures.push({ status, text });
    },
    keyOf,
    attachments: {
      uploadUrl: (id, { variant = 'full', size }) =>
        answer({ kind: 'attachments', op: 'upload', id, variant, size }),
      downloadUrl: async (id, { variant = 'full' } = {}) => ({
        url: (await answer({ kind: 'attachments', op: 'download', id, variant })).url,
      }),
    },
    assets: {
      uploadUrl: (id, { size }) => answer({ kind: 'assets', op: 'upload', id, variant: 'full', size }),
      downloadUrl: async (id) => ({
        url: (await answer({ kind: 'assets', op: 'download', id, variant: 'full' })).url,
      }),
    },
  };
  return fake;
}
