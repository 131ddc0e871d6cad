/**
 * The picture of a project's or an area's icon as an object URL, fetched through the asset service
 * and retried while its bytes exist in storage but cannot be fetched yet.
 */

import {
  getCurrentScope,
  onScopeDispose,
  readonly,
  shallowRef,
  toValue,
  watch,
  type MaybeRefOrGetter,
  type Ref,
} from 'vue';
import { useAssetService, useAssetsStore, type Asset } from '@core';

/** The asset service's read of an asset's bytes: nothing when they are not to be had. */
export type IconBlobLoader = (asset: Asset) => Promise<Blob | null | undefined>;

export type ContainerIconOwner = { projectId: string } | { areaId: string };

export const FIRST_RETRY_MS = 1_000;
export const LONGEST_RETRY_MS = 30_000;

/** The account's asset service: the cached bytes, else a download once they are stored. */
const assetServiceBytes: IconBlobLoader = (asset) => useAssetService().getBlob(asset);

export function iconIdentity(asset: Asset | null | undefined): string | null {
  return asset ? `${asset.id}:${asset.status}:${asset.storageKey ?? ''}` : null;
}

export interface IconUrl {
  url: Readonly<Ref<string | null>>;
}

/** The loader over an asset source; call inside an effect scope, whose end releases the URL. */
export function createIconUrl(
  asset: MaybeRefOrGetter<Asset | null | undefined>,
  loader: IconBlobLoader = assetServiceBytes,
): IconUrl {
  const url = shallowRef<string | null>(null);
  const retries = shallowRef(0);
  let generation = 0;
  let interval = FIRST_RETRY_MS;
  let lastKey: string | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const cancelRetry = (): void => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  const show = (next: string | null): void => {
    const previous = url.value;
    url.value = next;
    if (previous) URL.revokeObjectURL(previous);
  };

  const run = async (): Promise<void> => {
    const current = toValue(asset) ?? null;
    const key = iconIdentity(current);
    if (key !== lastKey) interval = FIRST_RETRY_MS;
    lastKey = key;
    cancelRetry();
    const run = ++generation;
    if (!current) {
      show(null);
      return;
    }
    let bytes: Blob | null | undefined = null;
    try {
      bytes = await loader(current);
    } catch {
      bytes = null;
    }
    if (run !== generation || (toValue(asset) ?? null)?.id !== current.id) return;
    if (!bytes) {
      if (!current.storageKey) return;
      const wait = interval;
      interval = Math.min(interval * 2, LONGEST_RETRY_MS);
      timer = setTimeout(() => {
        timer = undefined;
        if (run === generation) retries.value += 1;
      }, wait);
      return;
    }
    interval = FIRST_RETRY_MS;
    show(URL.createObjectURL(bytes));
  };

  watch([() => iconIdentity(toValue(asset)), retries], () => void run(), { immediate: true });

  const onOnline = (): void => {
    cancelRetry();
    retries.value += 1;
  };
  const target = typeof window === 'undefined' ? null : window;
  target?.addEventListener('online', onOnline);

  if (getCurrentScope()) {
    onScopeDispose(() => {
      generation += 1;
      cancelRetry();
      target?.removeEventListener('online', onOnline);
      show(null);
    });
  }
  return { url: readonly(url) };
}

/** The icon picture of a project (which wins when both are given) or an area, or null. */
export function useContainerIconUrl(
  owner: () => ContainerIconOwner | null,
  loader?: IconBlobLoader,
): IconUrl {
  const assets = useAssetsStore();
  return createIconUrl(() => {
    const current = owner();
    if (!current) return null;
    return 'projectId' in current
      ? assets.iconForProject(current.projectId)
      : assets.iconForArea(current.areaId);
  }, loader);
}
