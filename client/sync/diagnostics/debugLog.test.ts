import { createMemoryStorage } from '@core/testing';
import { describe, expect, it, vi } from 'vitest';
import { DEBUG_ENABLED_KEY, createDebugLog } from './debugLog';

function logWith(stored: string | null, options: { refuseReads?: boolean } = {}) {
  const storage = createMemoryStorage();
  if (stored !== null) storage.setItem(DEBUG_ENABLED_KEY, stored);
  const reading = options.refuseReads ? createMemoryStorage({ refuseReads: true }) : storage;
  const out = { log: vi.fn(), warn: vi.fn(), error: vi.fn() };
  let clock = Date.parse('2026-01-02T03:04:05.000Z');
  const log = createDebugLog({ storage: reading, now: () => clock, console: out });
  return { log, out, storage, tick: (ms: number) => (clock += ms) };
}

describe('debug log', () => {
  it.each([
    ['"true"', 'true', false, true],
    ['"false"', 'false', false, false],
    ['nothing', null, false, false],
    ['"TRUE"', 'TRUE', false, false],
    ['a refused read', 'true', true, false],
  ])('starts switched on for %s: %s', (_case, stored, refuseReads, on) => {
    const { log } = logWith(stored, { refuseReads });
    expect(log.useDebugLog().enabled).toBe(on);
  });

  it('records and prints nothing while off, and keeps entries when switched off', () => {
    const { log, out } = logWith(null);
    log.debugLog('sync', 'error', 'push failed');
    expect(log.useDebugLog().entries).toHaveLength(0);
    expect(out.error).not.toHaveBeenCalled();
    log.setDebugEnabled(true);
    log.debugLog('sync', 'info', 'pulled', { changes: 3 });
    log.setDebugEnabled(false);
    log.debugLog('sync', 'info', 'ignored');
    expect(log.useDebugLog().entries.map((entry) => entry.message)).toEqual([
      'Debug logging enabled',
      'pulled',
    ]);
  });

  it('switching on stores the choice and records the first entry', () => {
    const { log, storage } = logWith('false');
    log.setDebugEnabled(true);
    expect(storage.getItem(DEBUG_ENABLED_KEY)).toBe('true');
    expect(log.useDebugLog().entries[0]).toMatchObject({
      id: 1,
      category: 'general',
      level: 'info',
      message: 'Debug logging enabled',
    });
    log.setDebugEnabled(false);
    expect(storage.getItem(DEBUG_ENABLED_KEY)).toBe('false');
  });

  it('mirrors entries to the console by level with the category prefix', () => {
    const { log, out } = logWith('true');
    log.debugLog('upload', 'error', 'upload failed', { id: 'a1' });
    log.debugLog('blob', 'warn', '[cache] evicted');
    log.debugLog('sync', 'info', 'idle');
    expect(out.error).toHaveBeenCalledWith('[debug:upload]', 'upload failed', { id: 'a1' });
    expect(out.warn).toHaveBeenCalledWith('[debug:blob]', '[cache] evicted', '');
    expect(out.log).toHaveBeenCalledWith('[debug:sync]', 'idle', '');
  });

  it('keeps the newest 500 entries with ids still unique after a clear', () => {
    const { log } = logWith('true');
    for (let n = 1; n <= 501; n += 1) log.debugLog('sync', 'info', `entry ${n}`);
    const entries = log.useDebugLog().entries;
    expect(entries).toHaveLength(500);
    expect(entries[0]?.message).toBe('entry 2');
    expect(entries[499]?.id).toBe(501);
    log.clearDebugLog();
    log.debugLog('sync', 'info', 'after clear');
    expect(log.useDebugLog().entries.map((entry) => entry.id)).toEqual([502]);
  });

  it('exports one line per entry, data as JSON, no trailing space without data', () => {
    const { log, tick } = logWith('true');
    log.debugLog('upload', 'warn', 'upload deferred a1');
    tick(1000);
    log.debugLog('sync', 'error', 'push failed', { status: 413 });
    expect(log.exportDebugLog()).toBe(
      '[2026-01-02T03:04:05.000Z] WARN upload: upload deferred a1\n' +
        '[2026-01-02T03:04:06.000Z] ERROR sync: push failed {"status":413}',
    );
  });

  it('offers a read-only view', () => {
    const { log } = logWith('true');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    (log.useDebugLog() as { enabled: boolean }).enabled = false;
    warn.mockRestore();
    expect(log.useDebugLog().enabled).toBe(true);
  });
});
