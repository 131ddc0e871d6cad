import { beforeEach, describe, expect, it } from 'vitest';
import { nextTick, watch } from 'vue';
import {
  clearTransferStatus,
  resetTransferStatus,
  setTransferStatus,
  transferStatusTextKey,
  useTransferStatus,
} from './transferStatus';

beforeEach(() => resetTransferStatus());

describe('transfer status', () => {
  it('replaces the entry on each change, so a watcher of one entry sees every step', async () => {
    const seen: Array<number | undefined> = [];
    const statuses = useTransferStatus();
    const stop = watch(
      () => statuses.get('a1'),
      (status) => seen.push(status?.progress),
    );
    setTransferStatus('a1', 'upload', 'inflight', 10);
    await nextTick();
    setTransferStatus('a1', 'upload', 'inflight', 60);
    await nextTick();
    clearTransferStatus('a1');
    await nextTick();
    stop();
    expect(seen).toEqual([10, 60, undefined]);
  });

  it.each([
    [-5, 0],
    [140, 100],
    [Number.NaN, 0],
    [42, 42],
  ])('progress %d is kept as %d', (given, kept) => {
    setTransferStatus('a1', 'download', 'inflight', given);
    expect(useTransferStatus().get('a1')?.progress).toBe(kept);
  });

  it.each([
    ['upload', 'queued', 'attachments.queued'],
    ['download', 'queued', 'attachments.queued'],
    ['upload', 'inflight', 'attachments.uploading'],
    ['download', 'inflight', 'attachments.downloading'],
    ['upload', 'failed', 'attachments.uploadFailed'],
    ['download', 'failed', 'attachments.downloadFailed'],
  ] as const)('%s %s reads %s', (kind, state, key) => {
    setTransferStatus('a1', kind, state);
    expect(transferStatusTextKey(useTransferStatus().get('a1'))).toBe(key);
    expect(transferStatusTextKey(useTransferStatus().get('none'))).toBeUndefined();
  });
});
