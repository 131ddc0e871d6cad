// The whole-app flows of flows.ts in the real program window: WebKitWebDriver starts the
// end-to-end program with --automation in fresh folders for each flow. A flow that is not a first
// run starts from the storage of a device used before, as the Chromium road does.
import { test } from '@playwright/test';
import { join } from 'node:path';
import { FLOWS } from './flows';
import { flowsOn } from './flowSteps';
import { USED_DEVICE } from './pageScripts';
import { endLeftPrograms, hostDriver } from './webdriverDriver';

const root = join(__dirname, '..', '..');
const binary = process.env.QUOMA_E2E_PROGRAM ?? join(root, 'build', 'src', 'corvane-quoma-e2e');
const artifacts = join(root, 'build', 'e2e-artifacts', 'flows');

// Runs after a flow that ran out of time too, so that the next one starts on a quiet display.
test.afterEach(endLeftPrograms);

for (const flow of flowsOn(FLOWS, 'host')) {
  test(flow.name, async () => {
    const driver = await hostDriver({ binary, artifacts, size: { width: 1280, height: 800 } });
    try {
      if (!flow.firstRun) {
        await driver.run(USED_DEVICE);
        await driver.restart();
      }
      await flow.run(driver, null);
    } finally {
      await driver.close();
    }
  });
}
