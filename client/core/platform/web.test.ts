import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PageNotificationFacility, WebScope } from './web';
import { createWebPlatform } from './web';

/** A document with just the parts the browser adapter touches. */
function fakeDocument() {
  const links: Array<{ href: string; download: string; clicked: boolean }> = [];
  const listeners = new Set<() => void>();
  const document = {
    visibilityState: 'visible' as 'visible' | 'hidden',
    createElement: () => {
      const link = { href: '', download: '', clicked: false, click: () => (link.clicked = true) };
      links.push(link);
      return link;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  const setVisibility = (state: 'visible' | 'hidden') => {
    document.visibilityState = state;
    listeners.forEach((listener) => listener());
  };
  return { document: document as unknown as Document, links, setVisibility };
}

function notificationFacility(permission: string, requested = 'granted') {
  const posted: Array<{ title: string; options: unknown }> = [];
  const Facility = class {
    static permission = permission;
    static requestPermission = vi.fn(async () => requested);
    constructor(title: string, options?: unknown) {
      posted.push({ title, options });
    }
  };
  return { Facility: Facility as unknown as PageNotificationFacility, posted };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('browser adapter', () => {
  it('describes the browser and offers only what the page can do', () => {
    const platform = createWebPlatform('', {});
    expect(platform.info).toEqual({ id: 'web', kind: 'browser', appVersion: '', osVersion: '' });
    expect(platform.capabilities).toEqual({
      notifications: false,
      scheduledNotifications: false,
      push: false,
      filePicker: true,
      share: false,
      deepLinks: false,
      secureStore: false,
      globalHotkey: false,
      selfUpdate: false,
    });
    expect(platform.transfers).toBeUndefined();
    expect(platform.updater).toBeUndefined();
    expect(platform.notifications.pending).toBeUndefined();
    expect(platform.notifications.clearDelivered).toBeUndefined();
    expect(platform.appearance.setWindowTitle).toBeUndefined();
    expect(
      createWebPlatform('', { Notification: notificationFacility('default').Facility }).capabilities
        .notifications,
    ).toBe(true);
  });

  it.each([
    ['no facility', undefined, 'denied', 'denied'],
    ['granted', 'granted', 'granted', 'granted'],
    ['denied', 'denied', 'denied', 'denied'],
    ['default', 'default', 'prompt', 'granted'],
  ])('permission and request with %s', async (_case, permission, answer, requested) => {
    const scope: WebScope = permission ? { Notification: notificationFacility(permission).Facility } : {};
    const platform = createWebPlatform('', scope);
    await expect(platform.notifications.permission()).resolves.toBe(answer);
    await expect(platform.notifications.request()).resolves.toBe(requested);
  });

  it('answers denied when the permission request fails', async () => {
    const { Facility } = notificationFacility('default');
    vi.mocked(Facility.requestPermission).mockRejectedValueOnce(new Error('blocked'));
    await expect(createWebPlatform('', { Notification: Facility }).notifications.request()).resolves.toBe(
      'denied',
    );
  });

  it('shows through the service worker when registered, else as a page notification', async () => {
    const { Facility, posted } = notificationFacility('granted');
    const showNotification = vi.fn(async () => undefined);
    const withWorker = createWebPlatform('', {
      Notification: Facility,
      navigator: { serviceWorker: { getRegistration: async () => ({ showNotification }) } },
    });
    await expect(withWorker.notifications.show('T', 'B', { tag: 'x' })).resolves.toBe(true);
    expect(showNotification).toHaveBeenCalledWith('T', { body: 'B', tag: 'x', icon: '/app-icon.png' });
    const pageOnly = createWebPlatform('', { Notification: Facility });
    await expect(pageOnly.notifications.show('T')).resolves.toBe(true);
    expect(posted).toEqual([{ title: 'T', options: { body: undefined, tag: undefined } }]);
    const denied = createWebPlatform('', { Notification: notificationFacility('default').Facility });
    await expect(denied.notifications.show('T')).resolves.toBe(false);
  });

  it('does nothing for schedule, cancel, deep links and the secure store', async () => {
    const platform = createWebPlatform('', {});
    await expect(
      platform.notifications.schedule({ id: 'r', title: 't', at: '2030-01-01T00:00:00Z' }),
    ).resolves.toBe(false);
    await expect(platform.secureStore.get('k')).resolves.toBeNull();
    await platform.secureStore.set('k', 'v');
    await expect(platform.secureStore.get('k')).resolves.toBeNull();
    expect(platform.links.onDeepLink(() => undefined)).toBeTypeOf('function');
  });

  it('opens external links without opener or referrer', async () => {
    const open = vi.fn();
    await createWebPlatform('', { open }).links.openExternal('https://example.org/');
    expect(open).toHaveBeenCalledWith('https://example.org/', '_blank', 'noopener,noreferrer');
  });

  it.each([
    ['selection', undefined, 8],
    ['impact', undefined, 10],
    ['impact', 'medium', 18],
    ['impact', 'heavy', 10],
  ] as const)('%s(%s) vibrates %i ms', async (member, style, ms) => {
    const vibrate = vi.fn(() => true);
    const platform = createWebPlatform('', { navigator: { vibrate } });
    await (member === 'selection' ? platform.feedback.selection() : platform.feedback.impact(style));
    expect(vibrate).toHaveBeenCalledWith(ms);
  });

  it('follows page visibility for resume and pause until stopped', () => {
    const { document, setVisibility } = fakeDocument();
    const platform = createWebPlatform('', { document });
    const seen: string[] = [];
    const stopResume = platform.lifecycle.onResume(() => seen.push('resume'));
    platform.lifecycle.onPause(() => seen.push('pause'));
    setVisibility('hidden');
    setVisibility('visible');
    stopResume();
    setVisibility('visible');
    expect(seen).toEqual(['pause', 'resume']);
  });
});

describe('browser save writer', () => {
  it('without a picker gathers bytes, offers one download on close and refuses writes afterwards', async () => {
    vi.useFakeTimers();
    const revoke = vi.spyOn(URL, 'revokeObjectURL');
    const { document, links } = fakeDocument();
    const platform = createWebPlatform('', { document });
    const writer = (await platform.files.beginSave({ name: 'b.quomabackup', mimeType: 'application/zip' }))!;
    await writer.write(new Uint8Array([1, 2]));
    await writer.write(new Uint8Array([3]));
    await expect(writer.close()).resolves.toBe(true);
    expect(links).toHaveLength(1);
    expect(links[0]).toMatchObject({ download: 'b.quomabackup', clicked: true });
    await expect(writer.write(new Uint8Array([4]))).rejects.toThrow('Backup writer is closed');
    await expect(writer.close()).resolves.toBe(false);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(60_000);
    expect(revoke).toHaveBeenCalledWith(links[0]!.href);
  });

  it('without a picker discards on abort and refuses writes afterwards', async () => {
    const { document, links } = fakeDocument();
    const writer = (await createWebPlatform('', { document }).files.beginSave({ name: 'b', mimeType: 'x' }))!;
    await writer.abort();
    await expect(writer.write(new Uint8Array([1]))).rejects.toThrow('Backup writer is closed');
    await expect(writer.close()).resolves.toBe(false);
    expect(links).toEqual([]);
  });

  it('with a picker writes to the chosen file', async () => {
    const stream = {
      write: vi.fn(async () => undefined),
      close: vi.fn(async () => undefined),
      abort: vi.fn(),
    };
    const showSaveFilePicker = vi.fn(async () => ({ createWritable: async () => stream }));
    const platform = createWebPlatform('', { showSaveFilePicker });
    const writer = (await platform.files.beginSave({ name: 'b.quomabackup', mimeType: 'application/zip' }))!;
    await writer.write(new Uint8Array([9]));
    await expect(writer.close()).resolves.toBe(true);
    expect(showSaveFilePicker).toHaveBeenCalledWith({
      suggestedName: 'b.quomabackup',
      types: [{ description: 'Quoma backup', accept: { 'application/zip': ['.quomabackup'] } }],
    });
    expect(stream.write).toHaveBeenCalledWith(new Uint8Array([9]));
    expect(stream.close).toHaveBeenCalled();
  });

  it('answers null when the picker is cancelled and passes other failures on', async () => {
    const cancelled = Object.assign(new Error('The user aborted a request.'), { name: 'AbortError' });
    const cancel = createWebPlatform('', { showSaveFilePicker: async () => Promise.reject(cancelled) });
    await expect(cancel.files.beginSave({ name: 'b', mimeType: 'x' })).resolves.toBeNull();
    const broken = new Error('not allowed');
    const fail = createWebPlatform('', { showSaveFilePicker: async () => Promise.reject(broken) });
    await expect(fail.files.beginSave({ name: 'b', mimeType: 'x' })).rejects.toBe(broken);
  });

  it('save offers the data as a download', async () => {
    const { document, links } = fakeDocument();
    await expect(
      createWebPlatform('', { document }).files.save({ name: 'log.txt', mimeType: 'text/plain', data: 'x' }),
    ).resolves.toBe(true);
    expect(links[0]).toMatchObject({ download: 'log.txt', clicked: true });
  });
});
