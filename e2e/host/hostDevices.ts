// The devices of a flow that signs in, on the real program window's road: the first device is the
// signed-in end-to-end program (its page may call the test's service and its web view takes the
// service's loopback certificate, both settings of that program's build only); another device is
// a Chromium page of the signed-in web build, as on the web road. Every device reaches the service
// through a relay on the client's port, which takes the program off the network; a page is taken
// off through its own context as well.
import { chromium, type Browser, type BrowserContext, type TestInfo } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { presetScript } from '../support/fixtures';
import type { FlowDriver } from './driver';
import type { Flow } from './flowSteps';
import { playwrightDriver } from './playwrightDriver';
import { startServiceRelay } from './serviceRelay';
import { holdSyncPort, serveSyncClient, startSyncService, SYNC_SERVICE_PORT } from './syncService';
import type { HostDriver } from './webdriverDriver';

const root = join(__dirname, '..', '..');
const chromiumArgs: string[] = JSON.parse(readFileSync(join(root, 'client', 'chromium-args.json'), 'utf8'));

/** Runs `flow` with `program` (a host driver started on the signed-in program) as its first device. */
export async function runSignedInOnHost(
  flow: Flow,
  program: HostDriver,
  artifacts: string,
  testInfo: TestInfo,
): Promise<void> {
  const release = await holdSyncPort(testInfo);
  try {
    await runSignedInOnPort(flow, program, artifacts, testInfo);
  } finally {
    release();
  }
}

async function runSignedInOnPort(flow: Flow, program: HostDriver, artifacts: string, testInfo: TestInfo): Promise<void> {
  const client = await serveSyncClient();
  try {
    const service = await startSyncService(client.origin, 0);
    try {
      const relay = await startServiceRelay(SYNC_SERVICE_PORT, service.port);
      let browser: Browser | null = null;
      const pages = new Map<FlowDriver, BrowserContext>();
      try {
        const another = async () => {
          browser ??= await chromium.launch({
            executablePath: '/usr/bin/chromium',
            args: chromiumArgs,
          });
          const context = await browser.newContext({
            baseURL: client.origin,
            ignoreHTTPSErrors: true,
            timezoneId: 'Europe/Berlin',
            locale: 'en-US',
            viewport: { width: 1280, height: 800 },
            reducedMotion: 'reduce',
          });
          await context.addInitScript(presetScript({ locale: 'en' }, {}));
          const driver = playwrightDriver(await context.newPage(), artifacts, testInfo);
          pages.set(driver, context);
          return driver;
        };
        const setOffline = async (driver: FlowDriver, offline: boolean) => {
          if (driver === program) {
            relay.setOffline(offline);
            return;
          }
          const context = pages.get(driver);
          if (!context) throw new Error('not a device of this flow');
          await context.setOffline(offline);
        };
        await flow.run(program, { service, another, setOffline });
      } finally {
        await Promise.all([...pages.values()].map((context) => context.close()));
        await (browser as Browser | null)?.close();
        await relay.stop();
      }
    } finally {
      await service.stop();
    }
  } finally {
    await client.stop();
  }
}
