import { describe, expect, it, vi } from 'vitest';
import { runMountSequence, type MountSteps } from './mountSequence';

function fakeSteps(reloads: Array<() => Promise<unknown>>) {
  const order: string[] = [];
  const target = new EventTarget();
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
  const steps: MountSteps = {
    startUpdateChecks: () => (order.push('updates'), () => order.push('stop updates')),
    startViewportTracking: () => (order.push('viewport'), () => order.push('stop viewport')),
    startAccountSwitch: () => order.push('account switch'),
    startSyncDriver: () => (order.push('sync'), () => order.push('stop sync')),
    startUploadDriver: () => (order.push('uploads'), () => order.push('stop uploads')),
    setUsagePlaceProvider: () => order.push('place'),
    startUsageTracking: () => (order.push('usage'), () => order.push('stop usage')),
    currentRouteName: () => 'inbox',
    refreshSession: vi.fn(() => order.push('refresh')),
    storeReloads: () => reloads.map((reload) => reload()),
    uploadPendingIcons: () => order.push('icons'),
    logError: vi.fn(),
    window: target as unknown as Window,
    document: doc as unknown as Document,
    onKeydown: vi.fn(),
    phoneRedirect: async () => void order.push('redirect'),
    setReady: () => order.push('ready'),
  };
  return { steps, order, target, doc };
}

describe('runMountSequence', () => {
  it('starts the services in order, then listens, redirects and is ready; teardown undoes it', async () => {
    const { steps, order, target, doc } = fakeSteps([async () => undefined, async () => undefined]);
    const mounted = runMountSequence(steps);
    await mounted.done;
    expect(order).toEqual([
      'updates',
      'viewport',
      'account switch',
      'sync',
      'uploads',
      'place',
      'usage',
      'refresh',
      'icons',
      'redirect',
      'ready',
    ]);
    target.dispatchEvent(new Event('keydown'));
    target.dispatchEvent(new Event('online'));
    doc.dispatchEvent(new Event('visibilitychange'));
    expect(steps.onKeydown).toHaveBeenCalledOnce();
    expect(steps.refreshSession).toHaveBeenCalledTimes(3);
    mounted.teardown();
    target.dispatchEvent(new Event('online'));
    target.dispatchEvent(new Event('keydown'));
    expect(steps.refreshSession).toHaveBeenCalledTimes(3);
    expect(steps.onKeydown).toHaveBeenCalledOnce();
    expect(order.slice(-5)).toEqual([
      'stop sync',
      'stop uploads',
      'stop usage',
      'stop viewport',
      'stop updates',
    ]);
  });

  it('one failed reload is logged, keeps the listeners and leaves the app not ready', async () => {
    const failure = new Error('items: reload failed');
    const { steps, order, target } = fakeSteps([async () => undefined, () => Promise.reject(failure)]);
    await runMountSequence(steps).done;
    expect(steps.logError).toHaveBeenCalledWith(failure);
    expect(order).not.toContain('ready');
    expect(order).not.toContain('redirect');
    target.dispatchEvent(new Event('keydown'));
    expect(steps.onKeydown).toHaveBeenCalledOnce();
  });

  it('gives usage the current route name only when it is a text', () => {
    const { steps } = fakeSteps([]);
    const provider = vi.fn();
    runMountSequence({ ...steps, setUsagePlaceProvider: provider, currentRouteName: () => Symbol('x') });
    expect(provider.mock.calls[0]![0]()).toBeUndefined();
  });
});
