// The whole-app flows of flows.ts in the real program window: WebKitWebDriver starts the
// end-to-end program with --automation in fresh folders for each flow. A flow that is not a first
// run starts from the storage of a device used before, as the Chromium road does. A flow that
// signs in runs on the signed-in end-to-end program, with the local service (hostDevices.ts).
import { test } from '@playwright/test';
import { join } from 'node:path';
import { FLOWS } from './flows';
import { flowsOn } from './flowSteps';
import { USED_DEVICE, USED_DEVICE_KEPT } from './pageScripts';
import { runSignedInOnHost } from './hostDevices';
import { endLeftPrograms, hostDriver, type HostDriver } from './webdriverDriver';

const root = join(__dirname, '..', '..');
const binary = process.env.QUOMA_E2E_PROGRAM ?? join(root, 'build', 'src', 'corvane-quoma-e2e');
const signedInBinary =
  process.env.QUOMA_E2E_SIGNED_IN_PROGRAM ?? join(root, 'build', 'src', 'corvane-quoma-e2e-signed-in');
const artifacts = join(root, 'build', 'e2e-artifacts', 'flows');

/**
 * Gives the program the storage of a device used before and starts it again on it. The web view
 * writes local storage to disk some time after a change, so a program ended at once may start
 * again without it (and then in the language the system names): it is written again until kept.
 */
async function startAsUsedDevice(driver: HostDriver): Promise<void> {
  for (let attempt = 1; ; attempt += 1) {
    await driver.run(USED_DEVICE);
    await driver.restart();
    if (await driver.run<boolean>(USED_DEVICE_KEPT)) return;
    if (attempt === 3) throw new Error('the stored entries of a used device did not outlast a restart');
  }
}

// Runs after a flow that ran out of time too, so that the next one starts on a quiet display.
test.afterEach(endLeftPrograms);

for (const flow of flowsOn(FLOWS, 'host')) {
  test(flow.name, async () => {
    const program = flow.signsIn ? signedInBinary : binary;
    const driver = await hostDriver({
      binary: program,
      artifacts,
      size: { width: 1280, height: 800 },
    });
    try {
      if (!flow.firstRun) await startAsUsedDevice(driver);
      if (flow.signsIn) await runSignedInOnHost(flow, driver, artifacts, test.info());
      else await flow.run(driver, null);
    } finally {
      await driver.close();
    }
  });
}
