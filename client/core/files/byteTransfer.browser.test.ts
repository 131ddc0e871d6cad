import { HttpAttachmentTransport, HttpSyncTransport } from '@sync';
import { describe, expect, inject, it } from 'vitest';
import { commands } from 'vitest/browser';
import { BUILD_ID } from '../platform/constants';
import { putWithProgress } from './byteTransfer';

const { url: apiUrl } = inject('quomaService');
const ONE_MEGABYTE = 1024 * 1024;

interface MintedSession {
  token: string;
  csrfToken: string;
  workspaceId: string;
}

/** A signed PUT address of the local service for an attachment of `size` bytes. */
async function signedUploadUrl(size: number): Promise<string> {
  const email = `xhr.${Date.now()}.${Math.random().toString(36).slice(2)}@example.test`;
  await commands.quomaControl(apiUrl, 'POST', '/__test/users', { email });
  const session = (await commands.quomaControl(apiUrl, 'POST', '/__test/sessions', {
    email,
  })) as MintedSession;
  const sessionFetch = (input: RequestInfo | URL, init?: RequestInit) => {
    const headers = new Headers(init?.headers);
    headers.set('Authorization', `QuomaSession ${session.token}`);
    return fetch(input, { ...init, headers, credentials: 'omit' });
  };
  const options = { baseUrl: apiUrl, fetch: sessionFetch, getCsrfToken: () => session.csrfToken };
  const now = new Date().toISOString();
  const row = {
    id: 'xhr-1',
    itemId: null,
    commentId: null,
    filename: 'big.bin',
    mime: 'application/octet-stream',
    size,
    checksum: 'sha256:' + '0'.repeat(64),
    storageKey: null,
    thumbKey: null,
    status: 'local',
    createdAt: now,
    updatedAt: now,
    _fieldTimes: {},
  };
  await new HttpSyncTransport({ ...options, scopeId: session.workspaceId, clientBuild: BUILD_ID }).push({
    changes: [{ table: 'attachments', id: row.id, data: row, updatedAt: now }],
  });
  return (await new HttpAttachmentTransport(options).uploadUrl(row.id, { size })).url;
}

const xhr = () => new XMLHttpRequest();

describe('the PUT with progress', () => {
  it('reports progress up to the whole size and resolves on a 2xx answer', async () => {
    const url = await signedUploadUrl(ONE_MEGABYTE);
    const reports: Array<[number, number]> = [];
    await putWithProgress(url, new Blob([new Uint8Array(ONE_MEGABYTE).fill(7)]), 'application/octet-stream', {
      onProgress: (loaded, total) => reports.push([loaded, total]),
      createRequest: xhr,
    });
    expect(reports.length).toBeGreaterThan(0);
    expect(reports.at(-1)).toEqual([ONE_MEGABYTE, ONE_MEGABYTE]);
    expect(reports.every(([, total]) => total === ONE_MEGABYTE)).toBe(true);
  });

  it('raises the status of a refusal', async () => {
    const url = await signedUploadUrl(4);
    await expect(
      putWithProgress(url, new Blob([new Uint8Array(8)]), 'application/octet-stream', {
        onProgress: () => undefined,
        createRequest: xhr,
      }),
    ).rejects.toThrow(/^attachment upload failed: 4\d\d$/);
  });

  it('gives "network error" against a closed port', async () => {
    await expect(
      putWithProgress('http://127.0.0.1:1/o/x', new Blob(['abc']), 'text/plain', {
        onProgress: () => undefined,
        createRequest: xhr,
      }),
    ).rejects.toThrow('attachment upload failed: network error');
  });

  it('gives "aborted" when its signal aborts, before or during the transfer', async () => {
    const url = await signedUploadUrl(8 * ONE_MEGABYTE);
    const controller = new AbortController();
    const running = putWithProgress(
      url,
      new Blob([new Uint8Array(8 * ONE_MEGABYTE)]),
      'application/octet-stream',
      {
        onProgress: () => undefined,
        createRequest: xhr,
        signal: controller.signal,
      },
    );
    controller.abort();
    await expect(running).rejects.toThrow('attachment upload aborted');
    await expect(
      putWithProgress(url, new Blob(['abc']), 'text/plain', {
        onProgress: () => undefined,
        createRequest: xhr,
        signal: controller.signal,
      }),
    ).rejects.toThrow('attachment upload aborted');
  });
});
