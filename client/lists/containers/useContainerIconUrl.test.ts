import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, shallowRef } from 'vue';
import type { Asset } from '@core';
import { containerIconMetrics } from './containerIconMetrics';
import { createIconUrl, type IconBlobLoader } from './useContainerIconUrl';

function asset(overrides: Partial<Asset> = {}): Asset {
  return {
    id: 'as-1',
    kind: 'icon',
    projectId: 'p-1',
    areaId: null,
    mime: 'image/png',
    size: 3,
    checksum: 'sha256:00',
    storageKey: 'icons/as-1',
    status: 'stored',
    createdAt: '2026-01-01T00:00:00.000Z',
    updatedAt: '2026-01-01T00:00:00.000Z',
    ...overrides,
  } as Asset;
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe('useContainerIconUrl', () => {
  let made: string[];
  let revoked: string[];

  beforeEach(() => {
    vi.useFakeTimers();
    made = [];
    revoked = [];
    let count = 0;
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
      const url = `blob:icon-${++count}`;
      made.push(url);
      return url;
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function start(source: ReturnType<typeof shallowRef<Asset | null>>, loader: IconBlobLoader) {
    const scope = effectScope();
    const icon = scope.run(() => createIconUrl(source, loader))!;
    return { icon, stop: () => scope.stop() };
  }

  it('retries a stored picture after 1, 2, 4, 8, 16, 30 and 30 seconds', async () => {
    const calls: number[] = [];
    const loader = vi.fn<IconBlobLoader>(() => {
      calls.push(Date.now());
      return Promise.resolve(null);
    });
    const started = Date.now();
    const { stop } = start(shallowRef(asset()), loader);
    await settle();
    await vi.advanceTimersByTimeAsync(91_000);
    const gaps = calls.slice(1).map((at, index) => (at - (calls[index] ?? started)) / 1000);
    expect(gaps).toEqual([1, 2, 4, 8, 16, 30, 30]);
    stop();
  });

  it('retries at once when the window is online again', async () => {
    const loader = vi.fn<IconBlobLoader>(() => Promise.resolve(null));
    const target = new EventTarget();
    vi.stubGlobal('window', target);
    const { stop } = start(shallowRef(asset()), loader);
    await settle();
    expect(loader).toHaveBeenCalledTimes(1);
    target.dispatchEvent(new Event('online'));
    await settle();
    expect(loader).toHaveBeenCalledTimes(2);
    stop();
    target.dispatchEvent(new Event('online'));
    await settle();
    expect(loader).toHaveBeenCalledTimes(2);
    vi.unstubAllGlobals();
  });

  it('does not retry a picture that has no storage key yet', async () => {
    const loader = vi.fn<IconBlobLoader>(() => Promise.reject(new Error('offline')));
    const { icon, stop } = start(shallowRef(asset({ storageKey: null, status: 'local' })), loader);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(loader).toHaveBeenCalledTimes(1);
    expect(icon.url.value).toBeNull();
    stop();
  });

  it('drops a superseded load and revokes each replaced URL and the last one on unmount', async () => {
    const pending: Array<(blob: Blob) => void> = [];
    const loader: IconBlobLoader = () => new Promise<Blob>((resolve) => pending.push(resolve));
    const source = shallowRef<Asset | null>(asset());
    const { icon, stop } = start(source, loader);
    await settle();
    source.value = asset({ id: 'as-2', storageKey: 'icons/as-2' });
    await nextTick();
    await settle();
    expect(pending).toHaveLength(2);
    pending[1]!(new Blob(['new']));
    await settle();
    pending[0]!(new Blob(['old']));
    await settle();
    expect(made).toEqual(['blob:icon-1']);
    expect(icon.url.value).toBe('blob:icon-1');

    source.value = asset({ id: 'as-2', status: 'stored', storageKey: 'icons/as-2b' });
    await nextTick();
    await settle();
    pending[2]!(new Blob(['newer']));
    await settle();
    expect(icon.url.value).toBe('blob:icon-2');
    expect(revoked).toEqual(['blob:icon-1']);
    stop();
    expect(revoked).toEqual(['blob:icon-1', 'blob:icon-2']);
    expect(icon.url.value).toBeNull();
  });

  it('shows the glyph again when the icon is removed', async () => {
    const source = shallowRef<Asset | null>(asset());
    const { icon, stop } = start(source, () => Promise.resolve(new Blob(['x'])));
    await settle();
    expect(icon.url.value).toBe('blob:icon-1');
    source.value = null;
    await nextTick();
    await settle();
    expect(icon.url.value).toBeNull();
    expect(revoked).toEqual(['blob:icon-1']);
    stop();
  });
});

describe('containerIconMetrics', () => {
  it.each([
    [18, undefined, 5, 13],
    [20, undefined, 6, 14],
    [52, 14, 14, 37],
  ])('size %s radius %s gives corners %s and glyph %s', (size, radius, corners, glyph) => {
    expect(containerIconMetrics(size, radius)).toEqual({ radius: corners, glyph });
  });
});
