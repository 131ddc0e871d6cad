import { describe, expect, it, vi } from 'vitest';
import { loadClient } from './loadClient';

describe('loadClient', () => {
  it('starts the loaded client once and resolves when its start-up does', async () => {
    let finish = () => undefined as void;
    const startClient = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const log = vi.fn();
    const fail = vi.fn();
    let settled = false;
    const started = loadClient(async () => ({ startClient }), log, fail).then(() => (settled = true));
    await vi.waitFor(() => expect(startClient).toHaveBeenCalledTimes(1));
    expect(settled).toBe(false);
    finish();
    await started;
    expect(log).not.toHaveBeenCalled();
    expect(fail).not.toHaveBeenCalled();
  });

  it('logs a failed load as a failed start-up and shows the failure message', async () => {
    const error = new TypeError('Failed to fetch dynamically imported module');
    const log = vi.fn();
    const fail = vi.fn();
    await expect(loadClient(() => Promise.reject(error), log, fail)).resolves.toBeUndefined();
    expect(log).toHaveBeenCalledExactlyOnceWith('promise', error, { phase: 'bootstrap' });
    expect(fail).toHaveBeenCalledTimes(1);
  });
});
