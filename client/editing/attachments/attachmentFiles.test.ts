import { describe, expect, it } from 'vitest';
import type { TransferStatus } from '@core';
import { canRetry, safeDownloadName, transferLabel } from './attachmentFiles';

const status = (kind: 'upload' | 'download', state: 'queued' | 'inflight' | 'failed'): TransferStatus => ({
  kind,
  state,
  progress: 40,
});

describe('transferLabel', () => {
  it.each([
    ['stored', status('download', 'inflight'), undefined],
    ['stored', status('upload', 'failed'), undefined],
    ['local', undefined, undefined],
    ['local', status('upload', 'queued'), 'attachments.queued'],
    ['uploading', status('upload', 'inflight'), 'attachments.uploading'],
    ['local', status('download', 'inflight'), 'attachments.downloading'],
    ['local', status('upload', 'failed'), 'attachments.uploadFailed'],
    ['local', status('download', 'failed'), 'attachments.downloadFailed'],
  ] as const)('a %s attachment with %j reads %s', (fileStatus, transfer, key) => {
    expect(transferLabel({ status: fileStatus }, transfer)).toBe(key);
  });

  it('offers retry only for a failed transfer of unstored bytes', () => {
    expect(canRetry({ status: 'local' }, status('upload', 'failed'))).toBe(true);
    expect(canRetry({ status: 'stored' }, status('download', 'failed'))).toBe(false);
    expect(canRetry({ status: 'local' }, status('upload', 'inflight'))).toBe(false);
  });
});

describe('safeDownloadName', () => {
  it.each([
    ['report.pdf', 'report.pdf'],
    ['../../etc/passwd', '....etcpasswd'],
    ['C:\\Windows\\evil.exe', 'C:Windowsevil.exe'],
    ['bell\u0007\nname.txt', 'bellname.txt'],
    ['trailing. . ', 'trailing'],
    ['photo.jpeg...', 'photo.jpeg'],
    ['', 'file'],
    ['/ /', 'file'],
    ['...', 'file'],
  ])('%j → %j', (name, safe) => {
    expect(safeDownloadName(name)).toBe(safe);
  });
});
