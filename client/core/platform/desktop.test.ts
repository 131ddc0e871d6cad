import { afterEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost, type FakeHostState } from '../testing/fakeHost';
import { acceptToExtensions, createDesktopPlatform, fileNameOf, mapOsType } from './desktop';
import { createPlatformHolder } from './index';
import type { PlatformAdapter } from './types';

async function desktop(state: Partial<FakeHostState> = {}, now?: () => number) {
  const host = createFakeHost({ state, now });
  const platform = await createDesktopPlatform('9.9.9', { selfUpdate: true, bridge: host.bridge });
  return { host, platform };
}

const inOneHour = () => new Date(Date.now() + 3_600_000).toISOString();

function bytes(length: number, seed = 7): Uint8Array {
  return Uint8Array.from({ length }, (_, i) => (i * seed + 3) & 0xff);
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('initPlatform', () => {
  it('falls back to the browser adapter with one console error when the page has no host bridge', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const holder = createPlatformHolder();
    const adapter = await holder.initPlatform();
    expect(error).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0]?.[0]).toBe('[platform] native runtime unavailable; using web capabilities');
    expect(error.mock.calls[0]?.[1]).toBeInstanceOf(Error);
    expect(holder.usePlatform()).toBe(adapter);
    expect(holder.usePlatform().info).toEqual({ id: 'web', kind: 'browser', appVersion: '', osVersion: '' });
    expect(holder.usePlatform().capabilities.secureStore).toBe(false);
  });

  it.each([
    [
      'the version query is refused',
      (host: FakeHost) =>
        host.failNext('plugin:app|version', 'Command plugin:app|version not allowed by ACL'),
    ],
    ['the host has no operating-system data', (host: FakeHost) => (host.state.osType = undefined)],
  ])('falls back when %s', async (_case, breakHost) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const host = createFakeHost();
    breakHost(host);
    const adapter = await createPlatformHolder().initPlatform({ bridge: host.bridge });
    expect(adapter.info.kind).toBe('browser');
  });

  it('installs the desktop adapter once', async () => {
    const host = createFakeHost();
    const holder = createPlatformHolder();
    const first = await holder.initPlatform({ bridge: host.bridge });
    const second = await holder.initPlatform({ bridge: createFakeHost().bridge });
    expect(first.info.kind).toBe('desktop');
    expect(second).toBe(first);
    expect(holder.usePlatform()).toBe(first);
  });
});

describe('platform info and capabilities', () => {
  it.each([
    ['windows', 'windows'],
    ['Windows_NT', 'windows'],
    ['macos', 'macos'],
    ['Darwin', 'macos'],
    ['linux', 'linux'],
    ['freebsd', 'linux'],
    ['', 'linux'],
  ])('maps the OS type %j to %s', (type, id) => {
    expect(mapOsType(type)).toBe(id);
  });

  it('takes the host version, or the fallback when the host answers empty', async () => {
    expect((await desktop()).platform.info).toEqual({
      id: 'windows',
      kind: 'desktop',
      appVersion: '1.0.4',
      osVersion: '10.0.22631',
    });
    expect((await desktop({ appVersion: '' })).platform.info.appVersion).toBe('9.9.9');
  });

  it.each([
    ['windows', { scheduledNotifications: true, selfUpdate: true }, true],
    ['linux', { scheduledNotifications: true, selfUpdate: false }, true],
    ['macos', { scheduledNotifications: false, selfUpdate: false }, false],
  ])('capabilities on %s', async (osType, expected, nativeToasts) => {
    const { platform } = await desktop({ osType });
    expect(platform.capabilities).toEqual({
      notifications: true,
      push: false,
      filePicker: true,
      share: false,
      deepLinks: true,
      secureStore: true,
      globalHotkey: true,
      ...expected,
    });
    expect(platform.updater !== undefined).toBe(expected.selfUpdate);
    expect(platform.notifications.pending !== undefined).toBe(nativeToasts);
    expect(platform.notifications.clearDelivered !== undefined).toBe(nativeToasts);
    expect(platform.notifications.whenClosed !== undefined).toBe(osType === 'linux');
    expect(platform.notifications.completions !== undefined).toBe(osType === 'linux');
  });

  it('reads and sets whether reminders ring while the app is closed', async () => {
    const { host, platform } = await desktop({ osType: 'linux' });
    const whenClosed = platform.notifications.whenClosed!;
    await expect(whenClosed.enabled()).resolves.toBe(true);
    await whenClosed.setEnabled(false);
    expect(host.state.remindersWhenClosed).toBe(false);
    await expect(whenClosed.enabled()).resolves.toBe(false);
    expect(host.callsOf('set_reminders_when_closed')).toEqual([{ enabled: false }]);
  });

  it('lists the items completed from notifications, drops one when written and hears of new ones', async () => {
    const { host, platform } = await desktop({ osType: 'linux' });
    host.state.reminderCompletions = [
      { id: ':1.7/3', target: 'item/a1' },
      { id: ':1.7/4', target: 'shared/w:1/item/b2' },
    ];
    const completions = platform.notifications.completions!;
    await expect(completions.list()).resolves.toEqual(host.state.reminderCompletions);
    await completions.done(':1.7/3');
    expect(host.state.reminderCompletions).toEqual([{ id: ':1.7/4', target: 'shared/w:1/item/b2' }]);
    let heard = 0;
    const stop = completions.onAdded(() => (heard += 1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    host.emit('corvane://reminder-completions', null);
    stop();
    host.emit('corvane://reminder-completions', null);
    expect(heard).toBe(1);
  });

  it('leaves self-update off unless the option is exactly true', async () => {
    const host = createFakeHost();
    const platform = await createDesktopPlatform('', { selfUpdate: false, bridge: host.bridge });
    expect(platform.capabilities.selfUpdate).toBe(false);
    expect(platform.updater).toBeUndefined();
  });
});

describe('members map onto host commands', () => {
  type Case = [string, (p: PlatformAdapter) => Promise<unknown>, string, Record<string, unknown>, unknown];
  const cases: Case[] = [
    ['secureStore.get', (p) => p.secureStore.get('k'), 'credential_get', { key: 'k' }, null],
    [
      'secureStore.set',
      (p) => p.secureStore.set('k', 'v'),
      'credential_set',
      { key: 'k', value: 'v' },
      undefined,
    ],
    ['secureStore.remove', (p) => p.secureStore.remove('k'), 'credential_remove', { key: 'k' }, undefined],
    [
      'notifications.schedule',
      (p) => p.notifications.schedule({ id: 'r1', title: 'Call', at: '1970-01-01T00:00:01.000Z' }),
      'notification_schedule',
      { id: 'r1', title: 'Call', atMs: 1000, target: null },
      true,
    ],
    [
      'notifications.cancel',
      (p) => p.notifications.cancel('r1'),
      'notification_cancel',
      { id: 'r1' },
      undefined,
    ],
    ['notifications.pending', (p) => p.notifications.pending!(), 'notification_pending', {}, []],
    [
      'notifications.clearDelivered',
      (p) => p.notifications.clearDelivered!(),
      'notification_clear_delivered',
      {},
      undefined,
    ],
    [
      'notifications.permission',
      (p) => p.notifications.permission(),
      'notification_permission',
      {},
      'granted',
    ],
    [
      'notifications.request',
      (p) => p.notifications.request(),
      'plugin:notification|request_permission',
      {},
      'granted',
    ],
    [
      'links.openExternal',
      (p) => p.links.openExternal('https://example.org/'),
      'plugin:opener|open_url',
      { url: 'https://example.org/' },
      undefined,
    ],
    [
      'appearance.setWindowTitle',
      (p) => p.appearance.setWindowTitle!('Inbox'),
      'plugin:window|set_title',
      { label: 'main', value: 'Inbox' },
      undefined,
    ],
    [
      'appearance.setWindowBackground',
      (p) => p.appearance.setWindowBackground!('#18181b'),
      'plugin:window|set_background_color',
      { label: 'main', value: '#18181b' },
      undefined,
    ],
  ];

  it.each(cases)('%s', async (_name, call, cmd, args, result) => {
    // The clock before the epoch second lets the 1970 reminder be in the future.
    const { host, platform } = await desktop({}, () => 0);
    host.calls.length = 0;
    await expect(call(platform)).resolves.toEqual(result);
    expect(host.calls).toEqual([{ cmd, args }]);
  });

  it('sends the target of a scheduled toast and reads the stored secret back', async () => {
    const { host, platform } = await desktop({}, () => Date.parse('2026-01-01T00:00:00Z'));
    await platform.notifications.schedule({
      id: 'r2',
      title: 'Pay',
      at: '2026-01-02T08:00:00.000Z',
      target: '/shared/w1/item/01J',
    });
    expect(host.toasts.get('r2')).toEqual({
      id: 'r2',
      title: 'Pay',
      atMs: Date.parse('2026-01-02T08:00:00Z'),
      target: 'shared/w1/item/01J',
    });
    await expect(platform.notifications.pending!()).resolves.toEqual(['r2']);
    await platform.secureStore.set('session', 'token');
    await expect(platform.secureStore.get('session')).resolves.toBe('token');
  });

  it('answers denied and shows nothing when toasts are off for the app', async () => {
    const { host, platform } = await desktop({ toastsEnabled: false });
    await expect(platform.notifications.permission()).resolves.toBe('denied');
    await expect(platform.notifications.show('Hello', 'World')).resolves.toBe(false);
    expect(host.callsOf('plugin:notification|notify')).toEqual([]);
  });

  it('posts a shown notification with its body only when one is given', async () => {
    const { host, platform } = await desktop();
    await expect(platform.notifications.show('A', 'B', { tag: 't' })).resolves.toBe(true);
    await expect(platform.notifications.show('C')).resolves.toBe(true);
    expect(host.callsOf('plugin:notification|notify')).toEqual([
      { options: { title: 'A', body: 'B' } },
      { options: { title: 'C' } },
    ]);
  });

  it('asks the notification facility on an OS without native toasts', async () => {
    const { host, platform } = await desktop({ osType: 'macos', facilityPermission: 'prompt' });
    await expect(platform.notifications.permission()).resolves.toBe('prompt');
    await expect(
      platform.notifications.schedule({ id: 'r', title: 't', at: '2100-01-01T00:00:00Z' }),
    ).resolves.toBe(false);
    await expect(platform.notifications.show('x')).resolves.toBe(false);
    await platform.notifications.cancel('r');
    expect(host.calls.map((call) => call.cmd)).not.toContain('notification_permission');
    expect(host.calls.map((call) => call.cmd)).not.toContain('notification_cancel');
  });

  it.each([
    ['an invalid credential key', (p: PlatformAdapter) => p.secureStore.get(''), 'invalid-credential-key'],
    [
      'a reminder in the past',
      (p: PlatformAdapter) => p.notifications.schedule({ id: 'r', title: 't', at: '2000-01-01T00:00:00Z' }),
      'invalid-notification-time',
    ],
    [
      'a target the host refuses',
      (p: PlatformAdapter) =>
        p.notifications.schedule({ id: 'r', title: 't', at: inOneHour(), target: '/item/a%2Eb' }),
      'invalid-notification-target',
    ],
    [
      'an instant that does not parse',
      (p: PlatformAdapter) => p.notifications.schedule({ id: 'r', title: 't', at: 'soon' }),
      'invalid args `atMs` for command `notification_schedule`: invalid type: null, expected i64',
    ],
    [
      'a plain http URL',
      (p: PlatformAdapter) => p.transfers!.download('http://files.test/a'),
      'invalid-transfer-url',
    ],
    [
      'a missing object',
      (p: PlatformAdapter) => p.transfers!.download('https://files.test/none'),
      'transfer-failed',
    ],
  ])('passes host failures through unchanged: %s', async (_case, call, reason) => {
    const { platform } = await desktop();
    await expect(call(platform)).rejects.toBe(reason);
  });
});

describe('transfers', () => {
  it('uploads base64 and downloads the same bytes back', async () => {
    const { host, platform } = await desktop();
    const data = bytes(1000);
    await platform.transfers!.upload('https://files.test/a?sig=1', data, 'image/png');
    expect(host.callsOf('upload_bytes')[0]).toEqual({
      url: 'https://files.test/a?sig=1',
      data: Buffer.from(data).toString('base64'),
      mime: 'image/png',
    });
    expect(host.objectStore.objects.get('https://files.test/a')?.mime).toBe('image/png');
    await expect(platform.transfers!.download('https://files.test/a?sig=2')).resolves.toEqual(data);
  });

  it('gives zero bytes for an empty download', async () => {
    const { host, platform } = await desktop();
    host.objectStore.objects.set('https://files.test/empty', { bytes: new Uint8Array(0), mime: '' });
    const result = await platform.transfers!.download('https://files.test/empty');
    expect(result).toBeInstanceOf(Uint8Array);
    expect(result.length).toBe(0);
  });

  it('refuses an upload over 400,000,000 bytes before calling the host', async () => {
    const { host, platform } = await desktop();
    await expect(
      platform.transfers!.upload('https://files.test/big', new Uint8Array(400_000_001), 'video/mp4'),
    ).rejects.toThrow('[platform] 400000001 bytes exceed the 400000000-byte limit of the native channel');
    expect(host.callsOf('upload_bytes')).toEqual([]);
  });
});

describe('save writer', () => {
  it('sends a 3,000,000-byte chunk as full pieces, the rest on close, and commits the file', async () => {
    const { host, platform } = await desktop();
    const writer = await platform.files.beginSave({ name: 'b.quomabackup', mimeType: 'application/zip' });
    const [id] = [...host.writers.keys()];
    const chunk = bytes(3_000_000);
    await writer!.write(chunk);
    await expect.poll(() => host.writers.get(id!)?.pieces).toEqual([1_125_000, 1_125_000]);
    await expect(writer!.close()).resolves.toBe(true);
    expect(host.callsOf('backup_write').map((args) => (args.data as string).length)).toEqual([
      1_500_000, 1_500_000, 1_000_000,
    ]);
    expect(Buffer.from(host.files.get('/home/user/b.quomabackup')!).equals(chunk)).toBe(true);
    expect(host.callsOf('backup_begin')).toEqual([{ name: 'b.quomabackup' }]);
  });

  it("gathers the archive's small chunks into full pieces and sends nothing for empty ones", async () => {
    const { host, platform } = await desktop();
    const writer = await platform.files.beginSave({ name: 'b.quomabackup', mimeType: 'application/zip' });
    const content = bytes(65_536 * 40, 11);
    for (let start = 0; start < content.length; start += 65_536) {
      await writer!.write(content.subarray(start, start + 65_536));
      await writer!.write(new Uint8Array(0));
    }
    await writer!.close();
    expect(host.callsOf('backup_write').map((args) => (args.data as string).length)).toEqual([
      1_500_000, 1_500_000, 495_256,
    ]);
    expect(Buffer.from(host.files.get('/home/user/b.quomabackup')!).equals(content)).toBe(true);
  });

  it('commits an empty backup without a write', async () => {
    const { host, platform } = await desktop();
    const writer = await platform.files.beginSave({ name: 'b.quomabackup', mimeType: 'application/zip' });
    await writer!.write(new Uint8Array(0));
    await expect(writer!.close()).resolves.toBe(true);
    expect(host.callsOf('backup_write')).toEqual([]);
    expect(host.files.get('/home/user/b.quomabackup')).toEqual(new Uint8Array(0));
  });

  it('answers null for a cancelled dialog and leaves no writer open', async () => {
    const { host, platform } = await desktop({ saveDialog: () => null });
    await expect(
      platform.files.beginSave({ name: 'b.quomabackup', mimeType: 'application/zip' }),
    ).resolves.toBeNull();
    expect(host.writers.size).toBe(0);
  });

  it('passes the host code through after close and lets abort of a closed writer succeed', async () => {
    const { host, platform } = await desktop();
    const writer = await platform.files.beginSave({ name: 'b.quomabackup', mimeType: 'application/zip' });
    await writer!.close();
    await expect(writer!.write(bytes(3))).rejects.toBe('backup-writer-closed');
    await expect(writer!.close()).rejects.toBe('backup-writer-closed');
    await expect(writer!.abort()).resolves.toBeUndefined();
    expect(host.writers.size).toBe(0);
  });
});

describe('files.save and files.open', () => {
  it.each([
    ['notes', 'NOTES', 'notes'],
    ['export.json', 'JSON', 'json'],
    ['a.b.csv', 'CSV', 'csv'],
  ])('save of %s shows one filter %s with the extension %s', async (name, filterName, extension) => {
    const { host, platform } = await desktop();
    await expect(platform.files.save({ name, mimeType: 'text/plain', data: 'hello' })).resolves.toBe(true);
    expect(host.dialogOptions).toEqual([
      {
        kind: 'save',
        options: { defaultPath: name, filters: [{ name: filterName, extensions: [extension] }] },
      },
    ]);
    expect(new TextDecoder().decode(host.files.get(`/home/user/${name}`))).toBe('hello');
  });

  it('writes bytes as a file and answers false when the dialog is cancelled', async () => {
    const { host, platform } = await desktop();
    const data = bytes(10);
    await platform.files.save({ name: 'log.bin', mimeType: 'application/octet-stream', data });
    expect(host.callsOf('plugin:fs|write_file')).toEqual([
      { path: '/home/user/log.bin', data: Buffer.from(data).toString('base64') },
    ]);
    host.state.saveDialog = () => null;
    await expect(platform.files.save({ name: 'x.txt', mimeType: 'text/plain', data: 'x' })).resolves.toBe(
      false,
    );
  });

  it.each([
    ['application/json,.json', ['json', 'json']],
    ['image/*', []],
    [' .csv , text/plain ,*, ', ['csv', 'plain']],
    ['.tar.gz', ['tar.gz']],
    ['', []],
  ])('accept %j gives the extensions %j', (accept, extensions) => {
    expect(acceptToExtensions(accept)).toEqual(extensions);
  });

  it.each([
    ['/home/u/a.json', 'a.json'],
    ['C:\\Users\\u\\b.json', 'b.json'],
    ['C:\\mixed/dir\\c.txt', 'c.txt'],
    ['plain.txt', 'plain.txt'],
  ])('names the file %s as %s', (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });

  it('opens one chosen file as UTF-8 text with the filter built from accept', async () => {
    const { host, platform } = await desktop({ openDialog: () => 'C:\\data\\backup.json' });
    host.files.set('C:\\data\\backup.json', new TextEncoder().encode('{"title":"Ёлка"}'));
    await expect(platform.files.open('application/json,.json')).resolves.toEqual({
      name: 'backup.json',
      text: '{"title":"Ёлка"}',
    });
    expect(host.dialogOptions).toEqual([
      { kind: 'open', options: { filters: [{ name: 'File', extensions: ['json', 'json'] }] } },
    ]);
    await platform.files.open('image/*');
    expect(host.dialogOptions[1]).toEqual({ kind: 'open', options: {} });
  });

  it.each([
    ['nothing', null],
    ['several paths', ['/a', '/b']],
  ])('answers null when %s came back', async (_case, answer) => {
    const { platform } = await desktop({ openDialog: () => answer });
    await expect(platform.files.open('')).resolves.toBeNull();
  });
});

describe('host events', () => {
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('passes the start URL once and a second start URL twice', async () => {
    const { host, platform } = await desktop({ startUrls: ['corvane-quoma://item/a1'] });
    const received: string[] = [];
    platform.links.onDeepLink((url) => received.push(url));
    await flush();
    expect(received).toEqual(['corvane-quoma://item/a1']);
    host.emit('deep-link://new-url', ['corvane-quoma://item/b2']);
    host.emit('corvane://deep-link', 'corvane-quoma://item/b2');
    expect(received).toEqual([
      'corvane-quoma://item/a1',
      'corvane-quoma://item/b2',
      'corvane-quoma://item/b2',
    ]);
  });

  it('ignores a failing start-URL query', async () => {
    const { host, platform } = await desktop();
    host.failNext('plugin:deep-link|get_current', 'Command plugin:deep-link|get_current not found');
    const received: string[] = [];
    platform.links.onDeepLink((url) => received.push(url));
    await flush();
    host.emit('corvane://deep-link', 'corvane-quoma://capture');
    expect(received).toEqual(['corvane-quoma://capture']);
  });

  it('ignores a subscription the host refuses and keeps the others', async () => {
    const { host, platform } = await desktop();
    host.failNext('plugin:event|listen', 'Command plugin:event|listen not allowed by ACL');
    const received: string[] = [];
    platform.links.onDeepLink((url) => received.push(url));
    await flush();
    host.emit('deep-link://new-url', ['corvane-quoma://item/x']);
    host.emit('corvane://deep-link', 'corvane-quoma://item/y');
    expect(received).toEqual(['corvane-quoma://item/y']);
    expect(host.listenerCount('deep-link://new-url')).toBe(0);
  });

  it('stop() before the subscriptions complete lets no event through and ends them when they complete', async () => {
    const { host, platform } = await desktop();
    const release = host.hold('plugin:event|listen');
    const received: string[] = [];
    const stop = platform.links.onDeepLink((url) => received.push(url));
    stop();
    release();
    await flush();
    expect(host.emit('corvane://deep-link', 'corvane-quoma://capture')).toBe(0);
    expect(host.listenerCount('corvane://deep-link')).toBe(0);
    expect(host.listenerCount('deep-link://new-url')).toBe(0);
    expect(received).toEqual([]);
  });

  it('stop() after the subscriptions complete ends them', async () => {
    const { host, platform } = await desktop();
    const stop = platform.links.onDeepLink(() => undefined);
    await flush();
    expect(host.listenerCount('corvane://deep-link')).toBe(1);
    stop();
    await flush();
    expect(host.listenerCount('corvane://deep-link')).toBe(0);
    expect(host.callsOf('plugin:event|unlisten')).toHaveLength(2);
  });

  it('calls onResume on focus and onPause on blur until stopped', async () => {
    const { host, platform } = await desktop();
    const seen: string[] = [];
    const stopResume = platform.lifecycle.onResume(() => seen.push('resume'));
    const stopPause = platform.lifecycle.onPause(() => seen.push('pause'));
    await flush();
    host.emit('window://focus', null);
    host.emit('window://blur', null);
    stopResume();
    host.emit('window://focus', null);
    stopPause();
    host.emit('window://blur', null);
    expect(seen).toEqual(['resume', 'pause']);
    expect(host.callsOf('plugin:event|listen').map((args) => args.event)).toEqual([
      'window://focus',
      'window://blur',
    ]);
  });
});
