// Whole-app flows against the built client, in Debian's Chromium (never a downloaded browser).
// e2e/run.sh builds the end-to-end client into build/e2e-client and runs this configuration.
import { defineConfig } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const root = join(__dirname, '..');
const chromiumArgs: string[] = JSON.parse(readFileSync(join(root, 'client', 'chromium-args.json'), 'utf8'));
const port = Number(process.env.E2E_PORT ?? 4317);
const artifacts = join(root, 'build', 'e2e-artifacts');

export default defineConfig({
  testDir: './specs',
  outputDir: join(artifacts, 'test-output'),
  fullyParallel: true,
  workers: Number(process.env.E2E_WORKERS ?? 2),
  forbidOnly: true,
  retries: 0,
  timeout: 90_000,
  expect: { timeout: 20_000 },
  reporter: [['list'], ['junit', { outputFile: process.env.E2E_JUNIT ?? join(artifacts, 'e2e.xml') }]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    browserName: 'chromium',
    launchOptions: { executablePath: '/usr/bin/chromium', args: chromiumArgs },
    timezoneId: 'Europe/Berlin',
    locale: 'en-US',
    viewport: { width: 1280, height: 800 },
    trace: 'off',
    screenshot: 'off',
  },
  webServer: {
    command: `npx vite preview --host 127.0.0.1 --strictPort --port ${port} --outDir ${join(root, 'build', 'e2e-client')}`,
    cwd: join(root, 'client'),
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: false,
    timeout: 60_000,
  },
});
