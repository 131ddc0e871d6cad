// The devices of a flow that signs in, on the web build in Chromium: each one a browser context
// of its own (separate storage) on the signed-in end-to-end client, served over HTTPS beside the
// local service. Chromium takes the loopback certificate through the context (ignoreHTTPSErrors),
// which concerns these test contexts only.
import type { Browser, BrowserContext, TestInfo } from '@playwright/test';
import { presetScript } from '../support/fixtures';
import type { FlowDriver } from './driver';
import type { Flow } from './flowSteps';
import { playwrightDriver } from './playwrightDriver';
import { holdSyncPort, serveSyncClient, startSyncService } from './syncService';

export async function runSignedIn(flow: Flow, browser: Browser, artifacts: string, testInfo: TestInfo): Promise<void> {
  const release = await holdSyncPort(testInfo);
  try {
    await runSignedInOnPort(flow, browser, artifacts, testInfo);
  } finally {
    release();
  }
}

async function runSignedInOnPort(flow: Flow, browser: Browser, artifacts: string, testInfo: TestInfo): Promise<void> {
  const client = await serveSyncClient();
  const contexts = new Map<FlowDriver, BrowserContext>();
  try {
    const service = await startSyncService(client.origin);
    try {
      const { timezoneId, locale, viewport } = testInfo.project.use;
      const another = async () => {
        const context = await browser.newContext({
          baseURL: client.origin,
          ignoreHTTPSErrors: true,
          timezoneId,
          locale,
          viewport,
          reducedMotion: 'reduce',
        });
        await context.addInitScript(presetScript({ locale: 'en' }, {}));
        const driver = playwrightDriver(await context.newPage(), artifacts, testInfo);
        contexts.set(driver, context);
        return driver;
      };
      const setOffline = async (driver: FlowDriver, offline: boolean) => {
        const context = contexts.get(driver);
        if (!context) throw new Error('not a device of this flow');
        await context.setOffline(offline);
      };
      await flow.run(await another(), { service, another, setOffline });
    } finally {
      await Promise.all([...contexts.values()].map((context) => context.close()));
      await service.stop();
    }
  } finally {
    await client.stop();
  }
}
