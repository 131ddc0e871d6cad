/**
 * An in-process stand-in for the native host. It answers through the same
 * global shape the real host injects (`window.__QUOMA_HOST__`), applies the
 * host's argument decoding, limits and error codes to the 14 native commands,
 * and offers the plugin operations and events the client uses. Tests script
 * it through its state and read back what the page asked for.
 */
import { fromBase64, toBase64 } from '../util/base64';
import { createHostBridge, type HostBridge, type RawHost } from '../platform/hostBridge';
import type { NativeCommandName } from '../platform/nativeCommands';
import { createFakeObjectStore, type FakeObjectStore } from './fakeObjectStore';

export const BACKUP_CHUNK_MAX_CHARS = 1_500_000;
export const BACKUP_FILE_MAX_BYTES = 553_648_128;
export const UPLOAD_MAX_CHARS = 715_827_886;
export const DOWNLOAD_MAX_BYTES = 536_870_912;
export const NOTIFICATION_HORIZON_MS = 315_576_000_000;
const CREDENTIAL_KEY_MAX_BYTES = 256;
const CREDENTIAL_VALUE_MAX_UNITS = 1_280;
const NOTIFICATION_ID_MAX_BYTES = 200;
const NOTIFICATION_TITLE_MAX_BYTES = 4_096;

type ArgKind = 'string' | 'integer' | 'boolean' | 'optionalString';

const NATIVE_COMMANDS: Record<NativeCommandName, ReadonlyArray<readonly [string, ArgKind]>> = {
  credential_get: [['key', 'string']],
  credential_set: [
    ['key', 'string'],
    ['value', 'string'],
  ],
  credential_remove: [['key', 'string']],
  backup_begin: [['name', 'string']],
  backup_write: [
    ['id', 'string'],
    ['data', 'string'],
  ],
  backup_finish: [['id', 'string']],
  backup_abort: [['id', 'string']],
  upload_bytes: [
    ['url', 'string'],
    ['data', 'string'],
    ['mime', 'string'],
  ],
  download_bytes: [['url', 'string']],
  notification_schedule: [
    ['id', 'string'],
    ['title', 'string'],
    ['atMs', 'integer'],
    ['target', 'optionalString'],
  ],
  notification_cancel: [['id', 'string']],
  notification_pending: [],
  notification_permission: [],
  notification_clear_delivered: [],
  reminders_when_closed: [],
  set_reminders_when_closed: [['enabled', 'boolean']],
  reminder_completions: [],
  reminder_completion_done: [['id', 'string']],
};

function isNativeCommand(cmd: string): cmd is NativeCommandName {
  return Object.prototype.hasOwnProperty.call(NATIVE_COMMANDS, cmd);
}

/** A rejection carrying the host's one text. */
class HostRefusal {
  constructor(readonly reason: string) {}
}

function refuse(reason: string): never {
  throw new HostRefusal(reason);
}

export interface FakeWriter {
  path: string;
  /** Byte size of each accepted backup_write, in order. */
  pieces: number[];
  bytes: Uint8Array[];
  size: number;
}

export interface FakeToast {
  id: string;
  title: string;
  atMs: number;
  target: string | null;
}

export interface FakeUpdateOffer {
  version: string;
  body?: string | null;
  pubDate?: string | null;
}

export interface FakeHostState {
  appVersion: string;
  /** undefined: the host has no operating-system data. */
  osType: string | undefined;
  osVersion: string;
  credentialStoreUp: boolean;
  writerTableUsable: boolean;
  transferClientUp: boolean;
  /** The toast setting of the app (notification_permission). */
  toastsEnabled: boolean;
  /** The setting "Remind me when the app is closed" (reminders_when_closed). */
  remindersWhenClosed: boolean;
  /** Items completed from a notification's button, kept until the page says they are written. */
  reminderCompletions: { id: string; target: string }[];
  /** The notification facility's permission. */
  facilityPermission: 'granted' | 'denied' | 'prompt';
  /** What the save dialog answers for a default name; null is a cancel. */
  saveDialog: (defaultName: string) => string | null;
  /** What the open dialog answers. */
  openDialog: () => string | string[] | null;
  startUrls: string[] | null;
  /** The feed's newer version, or null when the running one is current. */
  update: FakeUpdateOffer | null;
  /** Channel messages of a download, sent in order. */
  installEvents: unknown[];
  /** The text a failing install rejects with; null installs. */
  installFailure: string | null;
}

export interface FakeHostCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeHost {
  /** The global the real host injects; install it as `__QUOMA_HOST__`. */
  readonly raw: RawHost;
  readonly bridge: HostBridge;
  readonly state: FakeHostState;
  readonly calls: FakeHostCall[];
  readonly credentials: Map<string, string>;
  readonly writers: Map<string, FakeWriter>;
  /** Committed backups and file-system writes by path. */
  readonly files: Map<string, Uint8Array>;
  readonly toasts: Map<string, FakeToast>;
  readonly shown: Array<{ title: string; body?: string }>;
  readonly openedUrls: string[];
  readonly closedResources: number[];
  readonly objectStore: FakeObjectStore;
  readonly dialogOptions: Array<{ kind: 'save' | 'open'; options: unknown }>;
  windowTitle: string;
  /** The window background the page last asked for (plugin:window|set_background_color). */
  windowBackground: string;
  deliveredCleared: number;
  /** Calls of one command, in order. */
  callsOf(cmd: string): Array<Record<string, unknown>>;
  /** Delivers a host event to the page's listeners; answers how many heard it. */
  emit(event: string, payload: unknown): number;
  listenerCount(event: string): number;
  /** The next call of cmd rejects with reason instead of running. */
  failNext(cmd: string, reason: string): void;
  /** Holds the answers of cmd until the returned release runs. */
  hold(cmd: string): () => void;
}

export interface FakeHostOptions {
  now?: () => number;
  objectStore?: FakeObjectStore;
  state?: Partial<FakeHostState>;
}

const utf8 = new TextEncoder();

function utf8Length(text: string): number {
  return utf8.encode(text).length;
}

/** C0, DEL and C1 control characters. */
function hasControlCharacter(text: string): boolean {
  return [...text].some((char) => {
    const code = char.codePointAt(0) ?? 0;
    return code <= 0x1f || (code >= 0x7f && code <= 0x9f);
  });
}

/** A header value may hold the tab but no other C0 character and no DEL. */
function isHeaderValue(text: string): boolean {
  return [...text].every((char) => {
    const code = char.codePointAt(0) ?? 0;
    return code === 0x09 || (code >= 0x20 && code !== 0x7f);
  });
}

const STANDARD_BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
const TARGET_SEGMENT = '[A-Za-z0-9_:-]+';
const TARGET_PATTERN = new RegExp(
  `^(?:item/${TARGET_SEGMENT}|shared/${TARGET_SEGMENT}/item/${TARGET_SEGMENT})$`,
);
const I64_LIMIT = 2 ** 63;

function jsonTypeName(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  if (typeof value === 'number') return Number.isInteger(value) ? 'integer' : 'float';
  return typeof value;
}

const EXPECTED: Record<ArgKind, string> = {
  string: 'a string',
  integer: 'i64',
  boolean: 'a boolean',
  optionalString: 'a string or null',
};

/** Decodes one command's arguments key by key, as the host's dispatcher does. */
function decodeArguments(cmd: string, args: unknown, keys: ReadonlyArray<readonly [string, ArgKind]>) {
  const object =
    typeof args === 'object' && args !== null && !Array.isArray(args)
      ? (args as Record<string, unknown>)
      : null;
  const decoded: Record<string, unknown> = {};
  for (const [key, kind] of keys) {
    const invalid = (cause: string) => refuse(`invalid args \`${key}\` for command \`${cmd}\`: ${cause}`);
    const present = object !== null && key in object;
    const value = present ? object[key] : undefined;
    if (kind === 'optionalString' && (value === undefined || value === null)) {
      decoded[key] = null;
      continue;
    }
    if (!present) invalid(`command ${cmd} missing required key ${key}`);
    const type = jsonTypeName(value);
    const wanted = kind === 'integer' || kind === 'boolean' ? kind : 'string';
    if (type !== wanted) invalid(`invalid type: ${type}, expected ${EXPECTED[kind]}`);
    if (kind === 'integer' && ((value as number) >= I64_LIMIT || (value as number) < -I64_LIMIT)) {
      invalid(`invalid value: integer \`${String(value)}\`, expected i64`);
    }
    decoded[key] = value;
  }
  return decoded;
}

function checkTransferUrl(text: string): void {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    refuse('invalid-transfer-url');
  }
  if (url.protocol !== 'https:' || url.username !== '' || url.password !== '') refuse('invalid-transfer-url');
}

function concat(parts: Uint8Array[], size: number): Uint8Array {
  const out = new Uint8Array(size);
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
}

function defaultState(): FakeHostState {
  return {
    appVersion: '1.0.4',
    osType: 'windows',
    osVersion: '10.0.22631',
    credentialStoreUp: true,
    writerTableUsable: true,
    transferClientUp: true,
    toastsEnabled: true,
    remindersWhenClosed: true,
    reminderCompletions: [],
    facilityPermission: 'granted',
    saveDialog: (name) => `/home/user/${name}`,
    openDialog: () => null,
    startUrls: null,
    update: null,
    installEvents: [],
    installFailure: null,
  };
}

export function createFakeHost(options: FakeHostOptions = {}): FakeHost {
  const now = options.now ?? Date.now;
  const state: FakeHostState = { ...defaultState(), ...options.state };
  const callbacks = new Map<number, { fn: (message: unknown) => void; once: boolean }>();
  const listeners = new Map<number, { event: string; handler: number }>();
  const failures = new Map<string, string[]>();
  const holds = new Map<string, Array<() => void>>();
  const heldCommands = new Set<string>();
  const updates = new Map<number, FakeUpdateOffer>();
  const admittedPaths = new Set<string>();
  let nextCallbackId = 1;
  let nextEventId = 1;
  let nextRid = 1;

  const host = {
    state,
    calls: [] as FakeHostCall[],
    credentials: new Map<string, string>(),
    writers: new Map<string, FakeWriter>(),
    files: new Map<string, Uint8Array>(),
    toasts: new Map<string, FakeToast>(),
    shown: [] as Array<{ title: string; body?: string }>,
    openedUrls: [] as string[],
    closedResources: [] as number[],
    objectStore: options.objectStore ?? createFakeObjectStore(),
    dialogOptions: [] as Array<{ kind: 'save' | 'open'; options: unknown }>,
    windowTitle: '',
    windowBackground: '',
    deliveredCleared: 0,
  };

  const dispatch = (id: number, message: unknown) => {
    const callback = callbacks.get(id);
    if (!callback) return;
    if (callback.once) callbacks.delete(id);
    callback.fn(message);
  };

  const credentialKey = (key: string) => {
    if (key === '' || utf8Length(key) > CREDENTIAL_KEY_MAX_BYTES || hasControlCharacter(key)) {
      refuse('invalid-credential-key');
    }
    if (!state.credentialStoreUp) refuse('credential-store-unavailable');
    return key;
  };

  const writerTable = () => {
    if (!state.writerTableUsable) refuse('backup-writer-unavailable');
    return host.writers;
  };

  const openWriter = (id: string) => writerTable().get(id) ?? refuse('backup-writer-closed');

  const native: Record<NativeCommandName, (args: Record<string, unknown>) => unknown> = {
    credential_get: ({ key }) => host.credentials.get(credentialKey(key as string)) ?? null,
    credential_set: ({ key, value }) => {
      const checked = credentialKey(key as string);
      if ((value as string).length > CREDENTIAL_VALUE_MAX_UNITS) refuse('credential-store-unavailable');
      host.credentials.set(checked, value as string);
      return null;
    },
    credential_remove: ({ key }) => {
      host.credentials.delete(credentialKey(key as string));
      return null;
    },
    backup_begin: ({ name }) => {
      const text = name as string;
      if (text === '' || /[/\\]/.test(text) || hasControlCharacter(text)) refuse('invalid-backup-name');
      const path = state.saveDialog(text);
      if (path === null) return null;
      const id = crypto.randomUUID();
      writerTable().set(id, { path, pieces: [], bytes: [], size: 0 });
      return id;
    },
    backup_write: ({ id, data }) => {
      const text = data as string;
      if (text.length > BACKUP_CHUNK_MAX_CHARS) refuse('backup-chunk-too-large');
      if (!STANDARD_BASE64.test(text)) refuse('invalid-backup-chunk');
      const writer = openWriter(id as string);
      const bytes = fromBase64(text);
      if (writer.size + bytes.length > BACKUP_FILE_MAX_BYTES) refuse('backup-write-failed');
      writer.pieces.push(bytes.length);
      writer.bytes.push(bytes);
      writer.size += bytes.length;
      return null;
    },
    backup_finish: ({ id }) => {
      const writer = openWriter(id as string);
      host.writers.delete(id as string);
      host.files.set(writer.path, concat(writer.bytes, writer.size));
      return null;
    },
    backup_abort: ({ id }) => {
      writerTable().delete(id as string);
      return null;
    },
    upload_bytes: ({ url, data, mime }) => {
      checkTransferUrl(url as string);
      if (!state.transferClientUp) refuse('transfer-unavailable');
      const text = data as string;
      if (text.length > UPLOAD_MAX_CHARS) refuse('transfer-too-large');
      if (!STANDARD_BASE64.test(text)) refuse('invalid-transfer-data');
      if (!isHeaderValue(mime as string)) refuse('transfer-failed');
      const answer = host.objectStore.put(url as string, fromBase64(text), mime as string);
      if (answer.status < 200 || answer.status > 299) refuse('transfer-failed');
      return null;
    },
    download_bytes: ({ url }) => {
      checkTransferUrl(url as string);
      if (!state.transferClientUp) refuse('transfer-unavailable');
      const answer = host.objectStore.get(url as string);
      if (answer.status < 200 || answer.status > 299 || !answer.bytes) refuse('transfer-failed');
      if (answer.bytes.length > DOWNLOAD_MAX_BYTES) refuse('transfer-too-large');
      return toBase64(answer.bytes);
    },
    notification_schedule: ({ id, title, atMs, target }) => {
      const idText = id as string;
      if (idText === '' || utf8Length(idText) > NOTIFICATION_ID_MAX_BYTES) refuse('invalid-notification');
      if (utf8Length(title as string) > NOTIFICATION_TITLE_MAX_BYTES) refuse('invalid-notification');
      const current = now();
      if (current < 0) refuse('invalid-clock');
      const at = atMs as number;
      if (at <= current || at > current + NOTIFICATION_HORIZON_MS) refuse('invalid-notification-time');
      const path = target === null ? null : (target as string).replace(/^\/+/, '');
      if (path !== null && !TARGET_PATTERN.test(path)) refuse('invalid-notification-target');
      host.toasts.set(idText, { id: idText, title: title as string, atMs: at, target: path });
      return true;
    },
    notification_cancel: ({ id }) => {
      host.toasts.delete(id as string);
      return null;
    },
    notification_pending: () =>
      [...host.toasts.values()].filter((toast) => toast.atMs > now()).map((toast) => toast.id),
    notification_permission: () => state.toastsEnabled,
    notification_clear_delivered: () => {
      host.deliveredCleared += 1;
      return null;
    },
    reminders_when_closed: () => state.remindersWhenClosed,
    set_reminders_when_closed: ({ enabled }) => {
      state.remindersWhenClosed = enabled as boolean;
      return null;
    },
    reminder_completions: () => state.reminderCompletions.map((completion) => ({ ...completion })),
    reminder_completion_done: ({ id }) => {
      state.reminderCompletions = state.reminderCompletions.filter((completion) => completion.id !== id);
      return null;
    },
  };

  const record = (value: unknown) =>
    typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};

  const plugins: Record<string, (args: Record<string, unknown>) => unknown> = {
    'plugin:app|version': () => state.appVersion,
    'plugin:os|os_type': () => state.osType ?? refuse('Command plugin:os|os_type not found'),
    'plugin:os|version': () => state.osVersion,
    'plugin:event|listen': ({ event, handler }) => {
      const eventId = nextEventId++;
      listeners.set(eventId, { event: event as string, handler: handler as number });
      return eventId;
    },
    'plugin:event|unlisten': ({ eventId }) => {
      listeners.delete(eventId as number);
      return null;
    },
    'plugin:deep-link|get_current': () => state.startUrls,
    'plugin:window|set_title': ({ value }) => {
      host.windowTitle = value as string;
      return null;
    },
    'plugin:window|set_background_color': ({ value }) => {
      host.windowBackground = value as string;
      return null;
    },
    'plugin:dialog|save': ({ options }) => {
      host.dialogOptions.push({ kind: 'save', options });
      const path = state.saveDialog(String(record(options).defaultPath ?? ''));
      if (path !== null) admittedPaths.add(path);
      return path;
    },
    'plugin:dialog|open': ({ options }) => {
      host.dialogOptions.push({ kind: 'open', options });
      const answer = state.openDialog();
      [answer].flat().forEach((path) => path !== null && admittedPaths.add(path));
      return answer;
    },
    'plugin:fs|write_text_file': ({ path, data }) => {
      if (!admittedPaths.has(path as string)) refuse(`forbidden path: ${String(path)}`);
      host.files.set(path as string, utf8.encode(data as string));
      return null;
    },
    'plugin:fs|write_file': ({ path, data }) => {
      if (!admittedPaths.has(path as string)) refuse(`forbidden path: ${String(path)}`);
      host.files.set(path as string, fromBase64(data as string));
      return null;
    },
    'plugin:fs|read_text_file': ({ path }) => {
      const bytes = admittedPaths.has(path as string) ? host.files.get(path as string) : undefined;
      return bytes ? toBase64(bytes) : refuse(`forbidden path: ${String(path)}`);
    },
    'plugin:notification|notify': ({ options }) => {
      const { title, body } = record(options);
      host.shown.push(typeof body === 'string' ? { title: String(title), body } : { title: String(title) });
      return null;
    },
    'plugin:notification|request_permission': () => state.facilityPermission,
    'plugin:notification|is_permission_granted': () => state.facilityPermission === 'granted',
    'plugin:opener|open_url': ({ url }) => {
      if (!/^(https?:|mailto:)/.test(String(url))) refuse(`Not allowed to open url ${String(url)}`);
      host.openedUrls.push(url as string);
      return null;
    },
    'plugin:updater|check': () => {
      const offer = state.update;
      if (!offer) return null;
      const rid = nextRid++;
      updates.set(rid, offer);
      return {
        rid,
        currentVersion: state.appVersion,
        version: offer.version,
        date: offer.pubDate ?? null,
        body: offer.body ?? null,
        rawJson: { version: offer.version, notes: offer.body ?? null, pub_date: offer.pubDate ?? null },
      };
    },
    'plugin:updater|download_and_install': async ({ rid, onEvent }) => {
      if (!updates.has(rid as number)) refuse('resource not found');
      const channel = record(onEvent).__channel__ as number;
      for (const message of state.installEvents) {
        dispatch(channel, message);
        await Promise.resolve();
      }
      if (state.installFailure !== null) refuse(state.installFailure);
      return null;
    },
    'plugin:resources|close': ({ rid }) => {
      if (!updates.delete(rid as number)) refuse('resource not found');
      host.closedResources.push(rid as number);
      return null;
    },
  };

  async function run(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    const failure = failures.get(cmd)?.shift();
    if (failure !== undefined) refuse(failure);
    if (heldCommands.has(cmd)) await new Promise<void>((resume) => holds.get(cmd)?.push(resume));
    if (isNativeCommand(cmd)) return native[cmd](decodeArguments(cmd, args, NATIVE_COMMANDS[cmd]));
    const plugin = plugins[cmd];
    if (!plugin) refuse(`Command ${cmd} not allowed by ACL`);
    return plugin(args);
  }

  const raw: RawHost & { __dispatch(id: number, message: unknown): void } = {
    async invoke(cmd, args = {}) {
      // Arguments cross the channel as JSON text.
      const sent = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
      host.calls.push({ cmd, args: sent });
      try {
        return await run(cmd, sent);
      } catch (error) {
        if (error instanceof HostRefusal) throw error.reason;
        throw error;
      }
    },
    transformCallback(fn, once = false) {
      const id = nextCallbackId++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    __dispatch: dispatch,
  };

  return Object.assign(host, {
    raw,
    bridge: createHostBridge(raw),
    callsOf: (cmd: string) => host.calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    emit(event: string, payload: unknown) {
      let heard = 0;
      for (const [eventId, listener] of listeners) {
        if (listener.event !== event || !callbacks.has(listener.handler)) continue;
        dispatch(listener.handler, { event, id: eventId, payload });
        heard += 1;
      }
      return heard;
    },
    listenerCount: (event: string) =>
      [...listeners.values()].filter((listener) => listener.event === event).length,
    failNext(cmd: string, reason: string) {
      failures.set(cmd, [...(failures.get(cmd) ?? []), reason]);
    },
    hold(cmd: string) {
      heldCommands.add(cmd);
      holds.set(cmd, holds.get(cmd) ?? []);
      return () => {
        heldCommands.delete(cmd);
        holds
          .get(cmd)
          ?.splice(0)
          .forEach((resume) => resume());
      };
    },
  });
}
