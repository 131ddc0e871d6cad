// The whole-app flows of e2e/host/flows.ts on the web build in Chromium; the same flows run in
// the real program window through WebDriver (e2e/host/flows.host.spec.ts).
import { runSignedIn } from '../host/chromiumDevices';
import { FLOWS } from '../host/flows';
import { flowsOn } from '../host/flowSteps';
import { playwrightDriver } from '../host/playwrightDriver';
import { ARTIFACTS, test } from '../support/fixtures';
import { join } from 'node:path';

for (const flow of flowsOn(FLOWS, 'chromium')) {
  if (flow.signsIn) {
    // Its devices are browser contexts of its own on the signed-in client; it signs in three
    // times, so it gets the host road's time.
    test(flow.name, async ({ browser }, testInfo) => {
      test.setTimeout(300_000);
      await runSignedIn(flow, browser, join(ARTIFACTS, 'flows'), testInfo);
    });
    continue;
  }
  test.describe(() => {
    if (flow.firstRun) test.use({ storagePreset: false });
    test(flow.name, async ({ page }, testInfo) => {
      // Whole flows take longer than one spec's case; the host road gives them as long.
      test.setTimeout(120_000);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      await flow.run(playwrightDriver(page, join(ARTIFACTS, 'flows'), testInfo), null);
    });
  });
}
