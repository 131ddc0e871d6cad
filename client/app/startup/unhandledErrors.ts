/**
 * Page-wide logging of errors nobody caught: rejected promises, uncaught errors and errors
 * raised inside components. Each goes to the debug log (recorded only while it is on) and to the
 * console as "[unhandled:<source>]". Logging itself never throws.
 */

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

/** Bounds what an early error can queue before the debug log is connected. */
export const EARLY_ENTRY_LIMIT = 50;

/**
 * A debug-log function that keeps its calls until the real debug log is connected, then hands them
 * on in order and forwards every later call. The debug log lives with the application's code,
 * which loads after the entry module has installed its listeners.
 */
export function createDeferredDebugLog(limit = EARLY_ENTRY_LIMIT) {
  let target: DebugLogFunction | null = null;
  const early: Parameters<DebugLogFunction>[] = [];
  const log: DebugLogFunction = (...entry) => {
    if (target) target(...entry);
    else if (early.length < limit) early.push(entry);
  };
  function connect(debugLog: DebugLogFunction): void {
    target = debugLog;
    for (const entry of early.splice(0)) {
      try {
        debugLog(...entry);
      } catch {
        // The console already has it.
      }
    }
  }
  return { log, connect };
}

const pageDebugLog = createDeferredDebugLog();

/** The page's logger: to the console at once, to the debug log from when it is connected. */
export const logUnhandledError: LogUnhandledError = createUnhandledErrorLogger(pageDebugLog.log);

/** Connects the page's logger to the page's debug log; called once the application's code has loaded. */
export const connectDebugLog = pageDebugLog.connect;
