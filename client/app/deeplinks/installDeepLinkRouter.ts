/**
 * Routes every deep link the platform adapter hands over, for the life of the root component.
 */
import { onBeforeUnmount, onMounted } from 'vue';
import type { Router } from 'vue-router';
import { usePlatform, type PlatformAdapter, type StopFunction } from '@core';
import { routeFromDeepLink } from './deepLinkRules';

export function installDeepLinkRouter(router: Router, adapter: () => PlatformAdapter = usePlatform): void {
  let stop: StopFunction | null = null;
  onMounted(() => {
    const platform = adapter();
    if (!platform.capabilities.deepLinks) return;
    stop = platform.links.onDeepLink((url) => {
      const path = routeFromDeepLink(url);
      if (path !== null) void router.push(path);
    });
  });
  onBeforeUnmount(() => {
    stop?.();
    stop = null;
  });
}
