import { decodedLength, fromBase64, toBase64 } from '../util/base64';
import {
  HOST_EVENTS,
  MAIN_WINDOW_LABEL,
  MAX_NATIVE_TRANSFER_BYTES,
  NATIVE_TOAST_PLATFORMS,
} from './constants';
import { findHostBridge, type HostBridge } from './hostBridge';
import { createSaveWriter } from './saveWriter';
import type {
  HostCompletion,
  FilesApi,
  LinksApi,
  NotificationsApi,
  OpenedFile,
  PermissionAnswer,
  PlatformAdapter,
  PlatformCapabilities,
  PlatformId,
  StopFunction,
  UnshownReminder,
} from './types';
import { createUpdaterClient } from './updater';

export interface DesktopOptions {
  selfUpdate: boolean;
  /** The host to talk to; the page's own bridge when left out. */
  bridge?: HostBridge;
}

export function mapOsType(type: string): Exclude<PlatformId, 'web'> {
  const lower = type.toLowerCase();
  if (lower.includes('windows')) return 'windows';
  if (lower.includes('macos') || lower.includes('darwin')) return 'macos';
  return 'linux';
}

/** Refuses a transfer the page could not hold as one base64 string. */
function assertTransferSize(byteCount: number): void {
  if (byteCount > MAX_NATIVE_TRANSFER_BYTES) {
    throw new Error(
      `[platform] ${byteCount} bytes exceed the ${MAX_NATIVE_TRANSFER_BYTES}-byte limit of the native channel`,
    );
  }
}

/**
 * Subscribes to several host events as one group. stop() ends the
 * subscriptions that have completed; one completing later is ended at once.
 */
function subscribeGroup(
  bridge: HostBridge,
  entries: ReadonlyArray<{ event: string; onPayload: (payload: unknown) => void }>,
): StopFunction {
  let stopped = false;
  const active: Array<() => Promise<void>> = [];
  const end = (unlisten: () => Promise<void>) => void unlisten().catch(() => undefined);
  for (const { event, onPayload } of entries) {
    bridge
      .listen(event, (payload) => {
        if (!stopped) onPayload(payload);
      })
      .then(
        (unlisten) => (stopped ? end(unlisten) : active.push(unlisten)),
        () => undefined,
      );
  }
  return () => {
    stopped = true;
    active.splice(0).forEach(end);
  };
}

function completionsOf(value: unknown): HostCompletion[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: unknown) => {
    if (typeof entry !== 'object' || entry === null) return [];
    const { id, target } = entry as Record<string, unknown>;
    return typeof id === 'string' && typeof target === 'string' ? [{ id, target }] : [];
  });
}

function unshownOf(value: unknown): UnshownReminder | null {
  if (typeof value !== 'object' || value === null) return null;
  const { id, title, atMs, target } = value as Record<string, unknown>;
  if (typeof id !== 'string' || typeof title !== 'string' || typeof target !== 'string') return null;
  return typeof atMs === 'number' && Number.isFinite(atMs) ? { id, title, atMs, target } : null;
}

function stringsOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : [];
}

/** Extensions of the open dialog's one filter, from an input accept text. */
export function acceptToExtensions(accept: string): string[] {
  return accept
    .split(',')
    .map((entry) => {
      const trimmed = entry.trim().replace(/^[.*]+/, '');
      return trimmed.slice(trimmed.lastIndexOf('/') + 1);
    })
    .filter((entry) => entry !== '' && entry !== '*');
}

export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

function extensionOf(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1);
}

function createFiles(bridge: HostBridge): FilesApi {
  return {
    async beginSave({ name }) {
      const id = await bridge.invoke('backup_begin', { name });
      return id === null ? null : createSaveWriter(bridge, id);
    },
    async save({ name, data }) {
      const extension = extensionOf(name);
      const path = await bridge.invoke<string | null>('plugin:dialog|save', {
        options: { defaultPath: name, filters: [{ name: extension.toUpperCase(), extensions: [extension] }] },
      });
      if (path === null) return false;
      if (typeof data === 'string') {
        await bridge.invoke('plugin:fs|write_text_file', { path, data });
      } else {
        assertTransferSize(data.length);
        await bridge.invoke('plugin:fs|write_file', { path, data: toBase64(data) });
      }
      return true;
    },
    async open(accept): Promise<OpenedFile | null> {
      const extensions = acceptToExtensions(accept);
      const options = extensions.length > 0 ? { filters: [{ name: 'File', extensions }] } : {};
      const path = await bridge.invoke<unknown>('plugin:dialog|open', { options });
      if (typeof path !== 'string') return null;
      const content = await bridge.invoke<string>('plugin:fs|read_text_file', { path });
      return { name: fileNameOf(path), text: new TextDecoder().decode(fromBase64(content)) };
    },
  };
}

function createLinks(bridge: HostBridge): LinksApi {
  return {
    async openExternal(url) {
      await bridge.invoke('plugin:opener|open_url', { url });
    },
    onDeepLink(handler) {
      bridge.invoke<unknown>('plugin:deep-link|get_current').then(
        (urls) => stringsOf(urls).forEach((url) => handler(url)),
        () => undefined,
      );
      return subscribeGroup(bridge, [
        {
          event: HOST_EVENTS.deepLinkNewUrl,
          onPayload: (urls) => stringsOf(urls).forEach((url) => handler(url)),
        },
        {
          event: HOST_EVENTS.deepLink,
          onPayload: (url) => {
            if (typeof url === 'string') handler(url);
          },
        },
      ]);
    },
  };
}

function createNotifications(
  bridge: HostBridge,
  nativeToasts: boolean,
  agentReminders: boolean,
): NotificationsApi {
  const facilityGranted = async () =>
    (await bridge.invoke<unknown>('plugin:notification|is_permission_granted')) === true;
  const allowed = nativeToasts
    ? async () => (await bridge.invoke('notification_permission')) === true
    : facilityGranted;
  const api: NotificationsApi = {
    async permission(): Promise<PermissionAnswer> {
      if (await allowed()) return 'granted';
      return nativeToasts ? 'denied' : 'prompt';
    },
    async request() {
      const answer = await bridge.invoke<unknown>('plugin:notification|request_permission');
      return answer === 'granted' ? 'granted' : 'denied';
    },
    async show(title, body) {
      if (!(await allowed())) return false;
      const options = body === undefined ? { title } : { title, body };
      await bridge.invoke('plugin:notification|notify', { options });
      return true;
    },
    async schedule(notification) {
      if (!nativeToasts) return false;
      return bridge.invoke('notification_schedule', {
        id: notification.id,
        title: notification.title,
        atMs: Date.parse(notification.at),
        target: notification.target ?? null,
      });
    },
    async cancel(id) {
      if (nativeToasts) await bridge.invoke('notification_cancel', { id });
    },
    onOpened: () => () => undefined,
  };
  if (nativeToasts) {
    api.pending = async () => stringsOf(await bridge.invoke('notification_pending'));
    api.clearDelivered = async () => {
      await bridge.invoke('notification_clear_delivered');
    };
  }
  if (agentReminders) {
    api.completions = {
      list: async () => completionsOf(await bridge.invoke('reminder_completions')),
      async done(id) {
        await bridge.invoke('reminder_completion_done', { id });
      },
      onAdded: (handler) =>
        subscribeGroup(bridge, [{ event: HOST_EVENTS.reminderCompletions, onPayload: () => handler() }]),
    };
    api.onUnshown = (handler) =>
      subscribeGroup(bridge, [
        {
          event: HOST_EVENTS.reminderUnshown,
          onPayload: (payload) => {
            const reminder = unshownOf(payload);
            if (reminder !== null) handler(reminder);
          },
        },
      ]);
    api.whenClosed = {
      enabled: async () => (await bridge.invoke('reminders_when_closed')) === true,
      async setEnabled(on) {
        await bridge.invoke('set_reminders_when_closed', { enabled: on });
      },
    };
  }
  return api;
}

export async function createDesktopPlatform(
  version: string,
  options: DesktopOptions,
): Promise<PlatformAdapter> {
  const bridge = options.bridge ?? findHostBridge();
  const hostVersion = await bridge.invoke<unknown>('plugin:app|version');
  const os = await bridge.osInfo();
  const id = mapOsType(os.type);
  const nativeToasts = NATIVE_TOAST_PLATFORMS.includes(id);
  const selfUpdate = options.selfUpdate === true && id === 'windows';
  const capabilities: PlatformCapabilities = {
    notifications: true,
    scheduledNotifications: nativeToasts,
    push: false,
    filePicker: true,
    share: false,
    deepLinks: true,
    secureStore: true,
    globalHotkey: true,
    selfUpdate,
  };
  const done = async () => undefined;
  const adapter: PlatformAdapter = {
    info: {
      id,
      kind: 'desktop',
      appVersion: typeof hostVersion === 'string' && hostVersion !== '' ? hostVersion : version,
      osVersion: os.version,
    },
    capabilities,
    notifications: createNotifications(bridge, nativeToasts, id === 'linux'),
    transfers: {
      async download(url) {
        const text = await bridge.invoke('download_bytes', { url });
        assertTransferSize(decodedLength(text));
        return fromBase64(text);
      },
      async upload(url, bytes, mime) {
        assertTransferSize(bytes.length);
        await bridge.invoke('upload_bytes', { url, data: bytes, mime });
      },
    },
    files: createFiles(bridge),
    links: createLinks(bridge),
    secureStore: {
      get: (key) => bridge.invoke('credential_get', { key }),
      async set(key, value) {
        await bridge.invoke('credential_set', { key, value });
      },
      async remove(key) {
        await bridge.invoke('credential_remove', { key });
      },
    },
    lifecycle: {
      onResume: (handler) =>
        subscribeGroup(bridge, [{ event: HOST_EVENTS.windowFocus, onPayload: () => handler() }]),
      onPause: (handler) =>
        subscribeGroup(bridge, [{ event: HOST_EVENTS.windowBlur, onPayload: () => handler() }]),
      onBack: () => () => undefined,
    },
    feedback: { selection: done, impact: done },
    appearance: {
      systemTextScale: async () => 1,
      syncSystemBars: done,
      finishLaunch: done,
      async setWindowTitle(title) {
        await bridge.invoke('plugin:window|set_title', { label: MAIN_WINDOW_LABEL, value: title });
      },
      async setWindowBackground(colour) {
        await bridge.invoke('plugin:window|set_background_color', {
          label: MAIN_WINDOW_LABEL,
          value: colour,
        });
      },
    },
  };
  if (selfUpdate) adapter.updater = createUpdaterClient(bridge);
  return adapter;
}
