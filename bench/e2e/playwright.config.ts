// The benchmarks of the real program window; bench/e2e/run.sh runs this configuration under Xvfb
// and a D-Bus session, one benchmark at a time.
import { defineConfig } from '@playwright/test';
import { join } from 'node:path';

export default defineConfig({
  testDir: '.',
  testMatch: '*.bench.ts',
  outputDir: join(__dirname, '..', '..', 'build', 'e2e-artifacts', 'bench-output'),
  fullyParallel: false,
  workers: 1,
  retries: 0,
  reporter: [['list']],
});
