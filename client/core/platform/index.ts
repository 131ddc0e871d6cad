import { shallowRef } from 'vue';
import { PLATFORM_UNAVAILABLE_MESSAGE, SELF_UPDATE_ENABLED } from './constants';
import { createDesktopPlatform } from './desktop';
import type { HostBridge } from './hostBridge';
import type { PlatformAdapter } from './types';
import { createWebPlatform, type WebScope } from './web';

export interface InitPlatformOptions {
  /** The host to use instead of the page's own bridge. */
  bridge?: HostBridge;
  /** The page parts the browser adapter uses instead of the page itself. */
  webScope?: WebScope;
}

export interface PlatformHolder {
  initPlatform(options?: InitPlatformOptions): Promise<PlatformAdapter>;
  usePlatform(): PlatformAdapter;
}

/**
 * One page's current adapter: the browser adapter until initPlatform()
 * installs the desktop adapter, or a fresh browser adapter when the host
 * cannot be reached. It is installed once; later calls answer it.
 */
export function createPlatformHolder(): PlatformHolder {
  const current = shallowRef<PlatformAdapter>(createWebPlatform(''));
  let installed: Promise<PlatformAdapter> | null = null;

  async function install(options: InitPlatformOptions): Promise<PlatformAdapter> {
    let adapter: PlatformAdapter;
    try {
      adapter = await createDesktopPlatform('', { selfUpdate: SELF_UPDATE_ENABLED, bridge: options.bridge });
    } catch (error) {
      console.error(PLATFORM_UNAVAILABLE_MESSAGE, error);
      adapter = createWebPlatform('', options.webScope);
    }
    current.value = adapter;
    return adapter;
  }

  return {
    initPlatform(options = {}) {
      installed ??= install(options);
      return installed;
    },
    usePlatform: () => current.value,
  };
}

const page = createPlatformHolder();

export const initPlatform = (options?: InitPlatformOptions): Promise<PlatformAdapter> =>
  page.initPlatform(options);
export const usePlatform = (): PlatformAdapter => page.usePlatform();
