/** A desktop adapter over the fake host, whose credential store tests can read and break. */
import { createFakeHost, type FakeHost } from '@core/testing';
import { createDesktopPlatform, createWebPlatform, type PlatformAdapter } from '@core';

export interface TestDesktop {
  host: FakeHost;
  platform: PlatformAdapter;
}

export async function createTestDesktop(): Promise<TestDesktop> {
  const host = createFakeHost();
  const platform = await createDesktopPlatform('1.0.0', { selfUpdate: false, bridge: host.bridge });
  return { host, platform };
}

/** A desktop adapter whose host offers no secure store. */
export function withoutSecureStore(platform: PlatformAdapter): PlatformAdapter {
  return { ...platform, capabilities: { ...platform.capabilities, secureStore: false } };
}

export function browserPlatform(): PlatformAdapter {
  return createWebPlatform('1.0.0', {});
}
