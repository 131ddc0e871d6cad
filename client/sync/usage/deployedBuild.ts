/** Whether this build is the deployed edition, the only one that sends usage statistics. */
import type { PlatformAdapter, PlatformKind } from '@core';
import { isBuildId } from './schema';
import type { UsageRuntime } from './legacyTracker';

/** Build modes of the desktop and mobile shells. */
const SHELL_BUILD_MODES: ReadonlySet<string> = new Set(['desktop', 'mobile']);

export interface DeployedBuildFacts {
  mode: string;
  prod: boolean;
  buildId: string;
  platformKind: PlatformKind;
  location: { protocol: string; hostname: string } | null;
  apiBase: string;
}

export interface Edition {
  productionApiBase: string;
  productionWebHost: string;
}

export function isDeployedBuild(facts: DeployedBuildFacts, edition: Edition): boolean {
  if (!facts.prod || !isBuildId(facts.buildId)) return false;
  if (facts.platformKind === 'browser') {
    return (
      facts.mode === 'production' &&
      edition.productionWebHost !== '' &&
      facts.location?.protocol === 'https:' &&
      facts.location.hostname.toLowerCase() === edition.productionWebHost
    );
  }
  return (
    SHELL_BUILD_MODES.has(facts.mode) &&
    edition.productionApiBase !== '' &&
    facts.apiBase === edition.productionApiBase
  );
}

export function usageRuntime(info: PlatformAdapter['info']): UsageRuntime {
  const id: string = info.id;
  if (id === 'ios' || id === 'android') return id;
  return info.kind === 'desktop' ? 'desktop' : 'web';
}

export interface DeviceScope {
  navigator?: { maxTouchPoints?: number };
  screen?: { width: number; height: number };
}

export function deviceClass(scope: DeviceScope | null): 'phone' | 'tablet' | 'desktop' {
  if (scope === null) return 'desktop';
  const touch = (scope.navigator?.maxTouchPoints ?? 0) > 0;
  const shortSide = scope.screen ? Math.min(scope.screen.width, scope.screen.height) : 0;
  if (!touch || shortSide === 0) return 'desktop';
  return shortSide < 600 ? 'phone' : 'tablet';
}
