import { describe, expect, it } from 'vitest';
import { BACKUP_CHUNK_MAX_CHARS, createFakeHost, NOTIFICATION_HORIZON_MS } from './fakeHost';

const NOW = Date.parse('2026-12-01T09:00:00Z');

function host() {
  return createFakeHost({ now: () => NOW });
}

const invoke = (cmd: string, args?: unknown) => host().raw.invoke(cmd, args as Record<string, unknown>);

describe('fake host: the dispatcher', () => {
  it.each([
    [
      'backup_write',
      { id: 'w' },
      'invalid args `data` for command `backup_write`: command backup_write missing required key data',
    ],
    [
      'backup_write',
      {},
      'invalid args `id` for command `backup_write`: command backup_write missing required key id',
    ],
    [
      'credential_get',
      [],
      'invalid args `key` for command `credential_get`: command credential_get missing required key key',
    ],
    [
      'credential_get',
      null,
      'invalid args `key` for command `credential_get`: command credential_get missing required key key',
    ],
    [
      'credential_get',
      { key: 5 },
      'invalid args `key` for command `credential_get`: invalid type: integer, expected a string',
    ],
    [
      'credential_get',
      { key: true },
      'invalid args `key` for command `credential_get`: invalid type: boolean, expected a string',
    ],
    ['Credential_get', { key: 'k' }, 'Command Credential_get not allowed by ACL'],
    ['plugin:window|close', {}, 'Command plugin:window|close not allowed by ACL'],
  ])('%s %j is refused with the host text', async (cmd, args, reason) => {
    await expect(invoke(cmd, args)).rejects.toBe(reason);
  });

  const schedule = (extra: Record<string, unknown>) => ({ id: 'r', title: 't', atMs: NOW + 1000, ...extra });
  const atMsText = (cause: string) => `invalid args \`atMs\` for command \`notification_schedule\`: ${cause}`;

  it.each([
    [{ atMs: '123' }, atMsText('invalid type: string, expected i64')],
    [{ atMs: 1.5 }, atMsText('invalid type: float, expected i64')],
    [{ atMs: 2 ** 63 }, atMsText('invalid value: integer `9223372036854776000`, expected i64')],
    [
      { target: 5 },
      'invalid args `target` for command `notification_schedule`: invalid type: integer, expected a string or null',
    ],
  ])('decodes the reminder arguments strictly: %j', async (extra, reason) => {
    await expect(invoke('notification_schedule', schedule(extra))).rejects.toBe(reason);
  });

  it('treats a left-out target as null and ignores extra keys', async () => {
    const fake = host();
    await expect(fake.raw.invoke('notification_schedule', schedule({ extra: 1 }))).resolves.toBe(true);
    expect(fake.toasts.get('r')?.target).toBeNull();
    await expect(fake.raw.invoke('notification_pending', { junk: true })).resolves.toEqual(['r']);
  });
});

describe('fake host: command rules', () => {
  it.each([
    ['a', true],
    ['k'.repeat(256), true],
    ['k'.repeat(257), false],
    ['ж'.repeat(128), true],
    ['€'.repeat(86), false],
    ['a\tb', false],
    ['a\u007fb', false],
    ['a\u0085b', false],
    ['a b:/.', true],
    ['', false],
  ])('credential key %j accepted: %s', async (key, accepted) => {
    const result = invoke('credential_get', { key });
    if (accepted) await expect(result).resolves.toBeNull();
    else await expect(result).rejects.toBe('invalid-credential-key');
  });

  it('keeps credentials and refuses values over the store limit', async () => {
    const fake = host();
    await fake.raw.invoke('credential_set', { key: 'k', value: '' });
    await expect(fake.raw.invoke('credential_get', { key: 'k' })).resolves.toBe('');
    await expect(fake.raw.invoke('credential_set', { key: 'k', value: 'x'.repeat(1281) })).rejects.toBe(
      'credential-store-unavailable',
    );
    await expect(fake.raw.invoke('credential_get', { key: 'k' })).resolves.toBe('');
    fake.state.credentialStoreUp = false;
    await expect(fake.raw.invoke('credential_get', { key: '' })).rejects.toBe('invalid-credential-key');
    await expect(fake.raw.invoke('credential_get', { key: 'k' })).rejects.toBe(
      'credential-store-unavailable',
    );
  });

  it('checks a backup chunk for size, then base64, then the writer', async () => {
    const fake = host();
    await expect(
      fake.raw.invoke('backup_write', { id: 'none', data: 'A'.repeat(BACKUP_CHUNK_MAX_CHARS + 4) }),
    ).rejects.toBe('backup-chunk-too-large');
    await expect(fake.raw.invoke('backup_write', { id: 'none', data: 'QQ' })).rejects.toBe(
      'invalid-backup-chunk',
    );
    await expect(fake.raw.invoke('backup_write', { id: 'none', data: 'QQ==' })).rejects.toBe(
      'backup-writer-closed',
    );
    await expect(fake.raw.invoke('backup_begin', { name: 'a/b' })).rejects.toBe('invalid-backup-name');
    const id = await fake.raw.invoke('backup_begin', { name: 'b.quomabackup' });
    await expect(
      fake.raw.invoke('backup_write', { id, data: 'A'.repeat(BACKUP_CHUNK_MAX_CHARS) }),
    ).resolves.toBeNull();
    await expect(fake.raw.invoke('backup_abort', { id: 'unknown' })).resolves.toBeNull();
  });

  it('checks transfers in the host order', async () => {
    const fake = host();
    await expect(
      fake.raw.invoke('upload_bytes', { url: 'https://u:p@x.test/a', data: '!', mime: '' }),
    ).rejects.toBe('invalid-transfer-url');
    await expect(
      fake.raw.invoke('upload_bytes', { url: 'https://x.test/a', data: '!', mime: '' }),
    ).rejects.toBe('invalid-transfer-data');
    await expect(
      fake.raw.invoke('upload_bytes', { url: 'https://x.test/a', data: 'QQ==', mime: 'text/plain\r\nX: 1' }),
    ).rejects.toBe('transfer-failed');
    fake.objectStore.failNext(403);
    await expect(
      fake.raw.invoke('upload_bytes', { url: 'https://x.test/a', data: 'QQ==', mime: 'a' }),
    ).rejects.toBe('transfer-failed');
    await expect(
      fake.raw.invoke('upload_bytes', { url: 'https://x.test/a', data: 'QQ==', mime: 'a\tb' }),
    ).resolves.toBeNull();
    await expect(fake.raw.invoke('download_bytes', { url: 'https://x.test/a?v=2' })).resolves.toBe('QQ==');
  });

  it.each([
    [{ id: '' }, 'invalid-notification'],
    [{ id: 'i'.repeat(201) }, 'invalid-notification'],
    [{ title: 'т'.repeat(2049) }, 'invalid-notification'],
    [{ atMs: NOW }, 'invalid-notification-time'],
    [{ atMs: NOW + NOTIFICATION_HORIZON_MS + 1 }, 'invalid-notification-time'],
    [{ target: 'item/a.b' }, 'invalid-notification-target'],
    [{ target: 'shared/w/x/item/a' }, 'invalid-notification-target'],
  ])('refuses the reminder %j', async (extra, code) => {
    await expect(
      invoke('notification_schedule', { id: 'r', title: 't', atMs: NOW + 1000, ...extra }),
    ).rejects.toBe(code);
  });

  it('replaces a reminder of the same id and strips the leading slashes of its target', async () => {
    const fake = host();
    await fake.raw.invoke('notification_schedule', {
      id: 'r',
      title: 'a',
      atMs: NOW + NOTIFICATION_HORIZON_MS,
    });
    await fake.raw.invoke('notification_schedule', {
      id: 'r',
      title: 'b',
      atMs: NOW + 5,
      target: '//shared/w:1/item/x_y-z',
    });
    expect([...fake.toasts.values()]).toEqual([
      { id: 'r', title: 'b', atMs: NOW + 5, target: 'shared/w:1/item/x_y-z' },
    ]);
  });
});
