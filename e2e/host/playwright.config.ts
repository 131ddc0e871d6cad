// The whole-app flows in the real program window (WebKitGTK through WebDriver). e2e/run.sh runs
// this configuration under Xvfb and a D-Bus session after building the end-to-end program, split
// in shards (--shard) that each have a display and a session of their own. One flow at a time in
// a shard: each waits for the previous program to be gone.
import { defineConfig } from '@playwright/test';
import { join } from 'node:path';

const artifacts = join(__dirname, '..', '..', 'build', 'e2e-artifacts');

export default defineConfig({
  testDir: '.',
  testMatch: '*.host.spec.ts',
  outputDir: join(artifacts, process.env.E2E_HOST_OUTPUT ?? 'host-output'),
  // Lets --shard split the flows of one file; the single worker still runs them one at a time.
  fullyParallel: true,
  workers: 1,
  forbidOnly: true,
  retries: 0,
  // Each flow starts the program once or twice; a busy machine makes that slow.
  timeout: 300_000,
  reporter: [['list'], ['junit', { outputFile: process.env.E2E_HOST_JUNIT ?? join(artifacts, 'e2e-host.xml') }]],
});
