/**
 * The page side of the native host's command channel. The host injects
 * `window.__QUOMA_HOST__` before the page's scripts run; this module wraps it
 * into the small interface the adapters use.
 */

import { toBase64 } from '../util/base64';
import {
  BODY_ARGUMENTS,
  type NativeArguments,
  type NativeCommandName,
  type NativeResult,
  type PluginCommandName,
} from './nativeCommands';

/** The global the host injects into the local page. */
export interface RawHost {
  /** Resolves with one JSON value, rejects with one string. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /**
   * The same call with `args[bodyArg]` sent as a request body, which the host
   * reads off its main thread: a text as it is, a Uint8Array as its bytes,
   * which the host takes as the text of their standard base64. The bytes are
   * the host's from then on: the caller leaves them as they are. Answers and
   * rejections are those of invoke. Hosts without it take every call through
   * invoke.
   */
  invokeWithBody?(cmd: string, args: Record<string, unknown>, bodyArg: string): Promise<unknown>;
  transformCallback(fn: (message: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

/** The message the host dispatches to an event listener. */
export interface HostEventMessage {
  event: string;
  id: number;
  payload: unknown;
}

/** Argument form of a channel: the host pushes each message to the callback. */
export interface ChannelArgument {
  __channel__: number;
}

export interface HostChannel {
  readonly arg: ChannelArgument;
  close(): void;
}

export interface OsInfo {
  type: string;
  version: string;
}

export type Unlisten = () => Promise<void>;

export interface HostBridge {
  /** A native command, typed by its entry in NativeCommands. Rejections carry the host's text unchanged. */
  invoke<C extends NativeCommandName>(cmd: C, ...args: NativeArguments<C>): Promise<NativeResult<C>>;
  /** A plugin command. Rejections carry the host's text unchanged. */
  invoke<T = unknown>(cmd: PluginCommandName, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  channel(onMessage: (message: unknown) => void): HostChannel;
  /** The operating system's type and version; throws when the host has none. */
  osInfo(): Promise<OsInfo>;
}

export const HOST_GLOBAL = '__QUOMA_HOST__';

function isRawHost(value: unknown): value is RawHost {
  if (typeof value !== 'object' || value === null) return false;
  const host = value as Partial<RawHost>;
  return (
    typeof host.invoke === 'function' &&
    typeof host.transformCallback === 'function' &&
    typeof host.unregisterCallback === 'function'
  );
}

function isEventMessage(value: unknown): value is HostEventMessage {
  return typeof value === 'object' && value !== null && 'payload' in value;
}

function bodyArgumentOf(cmd: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(BODY_ARGUMENTS, cmd)
    ? BODY_ARGUMENTS[cmd as NativeCommandName]
    : undefined;
}

export function createHostBridge(raw: RawHost): HostBridge {
  const invoke = <T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> => {
    const bodyArg = bodyArgumentOf(cmd);
    const body = bodyArg !== undefined ? args[bodyArg] : undefined;
    if (bodyArg !== undefined && (typeof body === 'string' || body instanceof Uint8Array)) {
      if (raw.invokeWithBody !== undefined) return raw.invokeWithBody(cmd, args, bodyArg) as Promise<T>;
      // A script message carries text only: the bytes go as their base64.
      if (body instanceof Uint8Array)
        return raw.invoke(cmd, { ...args, [bodyArg]: toBase64(body) }) as Promise<T>;
    }
    return raw.invoke(cmd, args) as Promise<T>;
  };

  async function readOsText(cmd: string): Promise<string> {
    const value = await invoke<unknown>(cmd);
    if (typeof value !== 'string') throw new Error(`${cmd} answered no text`);
    return value;
  }

  return {
    invoke: invoke as HostBridge['invoke'],
    async listen(event, handler) {
      const handlerId = raw.transformCallback((message) => {
        if (isEventMessage(message)) handler(message.payload);
      });
      let eventId: unknown;
      try {
        eventId = await invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: handlerId });
      } catch (error) {
        raw.unregisterCallback(handlerId);
        throw error;
      }
      return async () => {
        raw.unregisterCallback(handlerId);
        await invoke('plugin:event|unlisten', { event, eventId });
      };
    },
    channel(onMessage) {
      const id = raw.transformCallback(onMessage);
      return { arg: { __channel__: id }, close: () => raw.unregisterCallback(id) };
    },
    async osInfo() {
      const type = await readOsText('plugin:os|os_type');
      const version = await readOsText('plugin:os|version');
      return { type, version };
    },
  };
}

/** The bridge of this page; throws when the page runs without the host. */
export function findHostBridge(scope: object = globalThis): HostBridge {
  const raw: unknown = (scope as Record<string, unknown>)[HOST_GLOBAL];
  if (!isRawHost(raw)) throw new Error('host bridge is not present');
  return createHostBridge(raw);
}
