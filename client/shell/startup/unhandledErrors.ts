/**
 * Page-wide logging of errors nobody caught: rejected promises, uncaught errors and errors
 * raised inside components. Each goes to the debug log (recorded only while it is on) and to the
 * console as "[unhandled:<source>]". Logging itself never throws.
 */

import { debugLog } from '@sync';

export type UnhandledSource = 'promise' | 'window' | 'component';
export type ErrorContext = Record<string, unknown>;
export type DebugLogFunction = (
  category: string,
  level: 'error' | 'warn' | 'info',
  message: string,
  data?: Record<string, unknown>,
) => void;

export type LogUnhandledError = (source: UnhandledSource, error: unknown, context?: ErrorContext) => void;

function asError(value: unknown): Error {
  if (value instanceof Error) return value;
  let text: string;
  try {
    text = String(value);
  } catch {
    text = Object.prototype.toString.call(value);
  }
  return new Error(text);
}

export function createUnhandledErrorLogger(
  debugLog: DebugLogFunction,
  console: Pick<Console, 'error'> = globalThis.console,
): LogUnhandledError {
  return (source, value, context = {}) => {
    try {
      const error = asError(value);
      try {
        debugLog('general', 'error', `unhandled ${source} error: ${error.name}`, {
          message: error.message,
          stack: error.stack,
          ...context,
        });
      } catch {
        // The console line below still reports it.
      }
      console.error(`[unhandled:${source}]`, error, context);
    } catch {
      // Nothing is left to report it to.
    }
  };
}

interface ErrorEventTarget {
  addEventListener(type: 'unhandledrejection', listener: (event: { reason: unknown }) => void): void;
  addEventListener(type: 'error', listener: (event: { error?: unknown; message?: string }) => void): void;
}

/** The window listeners for rejected promises and uncaught errors. */
export function installUnhandledErrorListeners(target: ErrorEventTarget, log: LogUnhandledError): void {
  target.addEventListener('unhandledrejection', (event) => log('promise', event.reason));
  target.addEventListener('error', (event) =>
    log('window', event.error !== undefined && event.error !== null ? event.error : event.message),
  );
}

/** The page's logger, over the page's debug log. */
export const logUnhandledError: LogUnhandledError = createUnhandledErrorLogger(debugLog);
