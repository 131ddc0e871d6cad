import type {
  FilesApi,
  ImpactStyle,
  NotificationsApi,
  OpenedFile,
  PermissionAnswer,
  PlatformAdapter,
  SaveWriter,
  StopFunction,
} from './types';
import { noCapabilities } from './types';

/** The parts of the page the browser adapter uses; the page itself by default. */
export interface WebScope {
  Notification?: PageNotificationFacility;
  navigator?: {
    serviceWorker?: {
      getRegistration(): Promise<
        { showNotification(title: string, options: object): Promise<void> } | undefined
      >;
    };
    vibrate?: (pattern: number) => boolean;
  };
  document?: Document;
  open?: (url: string, target: string, features: string) => unknown;
  showSaveFilePicker?: (options: object) => Promise<{ createWritable(): Promise<WritableFile> }>;
}

export interface PageNotificationFacility {
  readonly permission: string;
  requestPermission(): Promise<string>;
  new (title: string, options?: { body?: string; tag?: string }): unknown;
}

interface WritableFile {
  write(data: Uint8Array): Promise<void>;
  close(): Promise<void>;
  abort(): Promise<void>;
}

const DOWNLOAD_LINK_LIFETIME_MS = 60_000;
const CLOSED_WRITER_MESSAGE = 'Backup writer is closed';

function mapPermission(permission: string): PermissionAnswer {
  if (permission === 'granted' || permission === 'denied') return permission;
  return 'prompt';
}

function isAbort(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

function offerDownload(document: Document, blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_LINK_LIFETIME_MS);
}

function requireDocument(scope: WebScope): Document {
  if (!scope.document) throw new Error('[platform] this page has no document');
  return scope.document;
}

/** A writer that gathers the bytes and offers them as one download on close. */
function createMemoryWriter(scope: WebScope, name: string, mimeType: string): SaveWriter {
  let parts: Uint8Array[] = [];
  let closed = false;
  return {
    async write(bytes) {
      if (closed) throw new Error(CLOSED_WRITER_MESSAGE);
      parts.push(bytes.slice());
    },
    async close() {
      if (closed) return false;
      closed = true;
      offerDownload(requireDocument(scope), new Blob(parts as BlobPart[], { type: mimeType }), name);
      parts = [];
      return true;
    },
    async abort() {
      closed = true;
      parts = [];
    },
  };
}

function createWebNotifications(scope: WebScope): NotificationsApi {
  const facility = scope.Notification;
  return {
    async permission() {
      return facility ? mapPermission(facility.permission) : 'denied';
    },
    async request() {
      if (!facility) return 'denied';
      const current = mapPermission(facility.permission);
      if (current !== 'prompt') return current;
      try {
        return mapPermission(await facility.requestPermission());
      } catch {
        return 'denied';
      }
    },
    async show(title, body, options) {
      if (!facility || facility.permission !== 'granted') return false;
      const details = { body, tag: options?.tag };
      try {
        const registration = await scope.navigator?.serviceWorker?.getRegistration();
        if (registration) {
          await registration.showNotification(title, { ...details, icon: '/app-icon.png' });
          return true;
        }
      } catch {
        // Fall back to a page notification.
      }
      try {
        new facility(title, details);
        return true;
      } catch {
        return false;
      }
    },
    schedule: async () => false,
    cancel: async () => undefined,
    onOpened: () => () => undefined,
  };
}

function chooseFile(document: Document, accept: string): Promise<OpenedFile | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) resolve(null);
      else file.text().then((text) => resolve({ name: file.name, text }), reject);
    });
    input.addEventListener('cancel', () => resolve(null));
    input.click();
  });
}

function createWebFiles(scope: WebScope): FilesApi {
  return {
    async beginSave({ name, mimeType }) {
      if (!scope.showSaveFilePicker) return createMemoryWriter(scope, name, mimeType);
      let handle: Awaited<ReturnType<NonNullable<WebScope['showSaveFilePicker']>>>;
      try {
        handle = await scope.showSaveFilePicker({
          suggestedName: name,
          types: [{ description: 'Quoma backup', accept: { [mimeType]: ['.quomabackup'] } }],
        });
      } catch (error) {
        if (isAbort(error)) return null;
        throw error;
      }
      const stream = await handle.createWritable();
      return {
        write: (bytes) => stream.write(bytes),
        async close() {
          await stream.close();
          return true;
        },
        abort: () => stream.abort(),
      };
    },
    async save({ name, mimeType, data }) {
      offerDownload(requireDocument(scope), new Blob([data as BlobPart], { type: mimeType }), name);
      return true;
    },
    open: (accept) => chooseFile(requireDocument(scope), accept),
  };
}

function onVisibility(scope: WebScope, visible: boolean, handler: () => void): StopFunction {
  const document = scope.document;
  if (!document) return () => undefined;
  const listener = () => {
    if ((document.visibilityState === 'visible') === visible) handler();
  };
  document.addEventListener('visibilitychange', listener);
  return () => document.removeEventListener('visibilitychange', listener);
}

function vibrate(scope: WebScope, ms: number): void {
  scope.navigator?.vibrate?.(ms);
}

export function createWebPlatform(
  appVersion: string,
  scope: WebScope = globalThis as WebScope,
): PlatformAdapter {
  const done = async () => undefined;
  return {
    info: { id: 'web', kind: 'browser', appVersion, osVersion: '' },
    capabilities: { ...noCapabilities(), notifications: scope.Notification !== undefined, filePicker: true },
    notifications: createWebNotifications(scope),
    files: createWebFiles(scope),
    links: {
      async openExternal(url) {
        scope.open?.(url, '_blank', 'noopener,noreferrer');
      },
      onDeepLink: () => () => undefined,
    },
    secureStore: { get: async () => null, set: done, remove: done },
    lifecycle: {
      onResume: (handler) => onVisibility(scope, true, handler),
      onPause: (handler) => onVisibility(scope, false, handler),
      onBack: () => () => undefined,
    },
    feedback: {
      async selection() {
        vibrate(scope, 8);
      },
      async impact(style: ImpactStyle = 'light') {
        vibrate(scope, style === 'medium' ? 18 : 10);
      },
    },
    appearance: { systemTextScale: async () => 1, syncSystemBars: done, finishLaunch: done },
  };
}
