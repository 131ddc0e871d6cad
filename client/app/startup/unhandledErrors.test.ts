import { describe, expect, it, vi } from 'vitest';
import {
  createDeferredDebugLog,
  createUnhandledErrorLogger,
  installUnhandledErrorListeners,
} from './unhandledErrors';

function logger(debugLog = vi.fn()) {
  const console = { error: vi.fn() };
  return { log: createUnhandledErrorLogger(debugLog, console), console, debugLog };
}

describe('logUnhandledError', () => {
  it.each([
    ['an Error', new TypeError('bad type'), 'TypeError', 'bad type'],
    ['a string', 'plain text', 'Error', 'plain text'],
    ['an object', { code: 7 }, 'Error', '[object Object]'],
    ['null', null, 'Error', 'null'],
  ])('logs %s to the debug log and the console', (_name, value, name, message) => {
    const { log, console, debugLog } = logger();
    log('promise', value, { phase: 'bootstrap' });
    expect(debugLog).toHaveBeenCalledWith(
      'general',
      'error',
      `unhandled promise error: ${name}`,
      expect.objectContaining({ message, phase: 'bootstrap', stack: expect.any(String) }),
    );
    expect(console.error).toHaveBeenCalledTimes(1);
    const [prefix, error, context] = console.error.mock.calls[0]!;
    expect(prefix).toBe('[unhandled:promise]');
    expect((error as Error).message).toBe(message);
    if (value instanceof Error) expect(error).toBe(value);
    expect(context).toEqual({ phase: 'bootstrap' });
  });

  it('never throws, even when the debug log or the value itself throws', () => {
    const { log, console } = logger(
      vi.fn(() => {
        throw new Error('log broken');
      }),
    );
    const hostile = {
      toString() {
        throw new Error('no text');
      },
    };
    expect(() => log('window', hostile)).not.toThrow();
    expect(() => log('component', new Error('x'))).not.toThrow();
    expect(console.error).toHaveBeenCalledTimes(2);
    const throwingConsole = createUnhandledErrorLogger(vi.fn(), {
      error: () => {
        throw new Error('console broken');
      },
    });
    expect(() => throwingConsole('promise', 'x')).not.toThrow();
  });
});

describe('the window listeners', () => {
  it('log rejections as "promise" and uncaught errors as "window", with the message when there is no error', () => {
    const target = new EventTarget();
    const log = vi.fn();
    installUnhandledErrorListeners(target as never, log);
    const rejection = Object.assign(new Event('unhandledrejection'), { reason: 'rejected' });
    target.dispatchEvent(rejection);
    const withError = new Error('thrown');
    target.dispatchEvent(Object.assign(new Event('error'), { error: withError, message: 'ignored' }));
    target.dispatchEvent(Object.assign(new Event('error'), { error: null, message: 'Script error.' }));
    expect(log.mock.calls).toEqual([
      ['promise', 'rejected'],
      ['window', withError],
      ['window', 'Script error.'],
    ]);
  });
});

describe('the debug log behind the page logger', () => {
  it('keeps early entries until connected, hands them on in order, then forwards', () => {
    const deferred = createDeferredDebugLog(2);
    deferred.log('general', 'error', 'first');
    deferred.log('general', 'error', 'second');
    deferred.log('general', 'error', 'over the limit');
    const target = vi.fn();
    deferred.connect(target);
    deferred.log('general', 'warn', 'later', { n: 1 });
    expect(target.mock.calls).toEqual([
      ['general', 'error', 'first'],
      ['general', 'error', 'second'],
      ['general', 'warn', 'later', { n: 1 }],
    ]);
  });

  it('hands on the rest when the debug log throws on an early entry', () => {
    const deferred = createDeferredDebugLog();
    deferred.log('general', 'error', 'a');
    deferred.log('general', 'error', 'b');
    const seen: string[] = [];
    deferred.connect((_category, _level, message) => {
      seen.push(message);
      if (message === 'a') throw new Error('log broken');
    });
    expect(seen).toEqual(['a', 'b']);
  });

  it('gives an error logged before the connection to the debug log with its context', () => {
    const deferred = createDeferredDebugLog();
    const log = createUnhandledErrorLogger(deferred.log, { error: vi.fn() });
    log('promise', new Error('early'), { phase: 'bootstrap' });
    const target = vi.fn();
    deferred.connect(target);
    expect(target).toHaveBeenCalledExactlyOnceWith(
      'general',
      'error',
      'unhandled promise error: Error',
      expect.objectContaining({ message: 'early', phase: 'bootstrap' }),
    );
  });
});
