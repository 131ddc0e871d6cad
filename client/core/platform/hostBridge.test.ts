import { describe, expect, it, vi } from 'vitest';
import { createHostBridge, type RawHost } from './hostBridge';

function rawHost(withBody: boolean) {
  const raw: RawHost = {
    invoke: vi.fn(async () => 'by message'),
    transformCallback: vi.fn(() => 1),
    unregisterCallback: vi.fn(),
  };
  if (withBody) raw.invokeWithBody = vi.fn(async () => 'by body');
  return raw;
}

describe('the host bridge', () => {
  it.each([
    ['backup_write', { id: 'w', data: 'AAAA' }],
    ['upload_bytes', { url: 'https://files.example/a', data: 'AAAA', mime: 'image/png' }],
  ] as const)('sends the data of %s as a request body where the host takes one', async (cmd, args) => {
    const raw = rawHost(true);
    await expect(createHostBridge(raw).invoke(cmd, args)).resolves.toBe('by body');
    expect(raw.invokeWithBody).toHaveBeenCalledWith(cmd, args, 'data');
    expect(raw.invoke).not.toHaveBeenCalled();
  });

  it.each([
    ['a command without a long text', 'backup_finish', { id: 'w' }],
    ['a plugin command with a data member', 'plugin:fs|write_file', { path: '/tmp/a', data: 'AAAA' }],
    ['data that is not text', 'backup_write', { id: 'w', data: 7 }],
  ])('sends %s as a script message', async (_case, cmd, args) => {
    const raw = rawHost(true);
    await expect(createHostBridge(raw).invoke(cmd as 'plugin:fs|write_file', args)).resolves.toBe(
      'by message',
    );
    expect(raw.invoke).toHaveBeenCalledWith(cmd, args);
    expect(raw.invokeWithBody).not.toHaveBeenCalled();
  });

  it('hands bytes to the body channel as they are', async () => {
    const raw = rawHost(true);
    const data = new Uint8Array([0, 255, 7]);
    await expect(createHostBridge(raw).invoke('backup_write', { id: 'w', data })).resolves.toBe('by body');
    expect(raw.invokeWithBody).toHaveBeenCalledWith('backup_write', { id: 'w', data }, 'data');
    expect(vi.mocked(raw.invokeWithBody!).mock.calls[0]![1].data).toBe(data);
  });

  it.each([
    ['text', 'AP8H', 'AP8H'],
    ['bytes, as their base64', new Uint8Array([0, 255, 7]), 'AP8H'],
    ['no bytes, as the empty text', new Uint8Array(0), ''],
  ])('sends %s as script messages to a host without the body channel', async (_case, data, sent) => {
    const raw = rawHost(false);
    await createHostBridge(raw).invoke('upload_bytes', { url: 'https://files.example/a', data, mime: '' });
    expect(raw.invoke).toHaveBeenCalledWith('upload_bytes', {
      url: 'https://files.example/a',
      data: sent,
      mime: '',
    });
  });

  it('passes the rejection of a body call on unchanged', async () => {
    const raw = rawHost(true);
    raw.invokeWithBody = vi.fn(async () => Promise.reject('backup-writer-closed'));
    await expect(createHostBridge(raw).invoke('backup_write', { id: 'w', data: '' })).rejects.toBe(
      'backup-writer-closed',
    );
  });
});
