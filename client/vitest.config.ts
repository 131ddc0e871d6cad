import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import tailwindcss from '@tailwindcss/vite';
import { playwright } from '@vitest/browser-playwright';
// Chromium's flags for running as root with no display and no network but loopback.
import chromiumArgs from './chromium-args.json';
import { clientAliases } from './aliases';
import { buildDefines } from './projectVersion';
import { emulateReducedMotion, quomaControl, testMouse } from './browserCommands';
import { packageIndexImportsPlugin } from './packageIndexImports';

// Test files sit beside their module and their name picks the runner:
//   x.test.ts          the node project; a component or DOM test starts with the line
//                      `// @vitest-environment happy-dom` (the one DOM environment) and renders
//                      through @testing-library/vue, querying by role and label;
//   x.browser.test.ts  the chromium project: real IndexedDB, layout, pointer events, screenshots.
export default defineConfig({
  plugins: [vue(), tailwindcss()],
  resolve: { alias: clientAliases },
  // Browser tests save their screenshots under the repository's build/ folder.
  server: { fs: { allow: [fileURLToPath(new URL('..', import.meta.url))] } },
  define: buildDefines(),
  // The page's public files (the app icon, the wordmarks) at the addresses the app uses.
  publicDir: fileURLToPath(new URL('./assets/public', import.meta.url)),
  // The editor's toolkit subpaths are reached only through lazily loaded chunks; optimised late,
  // they reload the browser page in the middle of a test file.
  optimizeDeps: { include: ['@tiptap/pm/model', '@tiptap/pm/state', '@tiptap/pm/view'] },
  test: {
    // CI machines may have two cores and run the native suites beside these:
    // give tests room before calling them hung.
    testTimeout: 45_000,
    hookTimeout: 45_000,
    projects: [
      {
        extends: true,
        plugins: [packageIndexImportsPlugin()],
        test: {
          name: 'node',
          environment: 'node',
          include: ['**/*.test.ts'],
          exclude: ['**/*.browser.test.ts', '**/*.service.test.ts', 'node_modules/**'],
          setupFiles: ['core/testing/setup-node.ts'],
          env: { TZ: 'Europe/Berlin' },
        },
      },
      {
        extends: true,
        plugins: [packageIndexImportsPlugin()],
        test: {
          // Runs against the project's own service binary, started by each test file.
          name: 'service',
          environment: 'node',
          include: ['**/*.service.test.ts'],
          exclude: ['node_modules/**'],
          setupFiles: ['core/testing/setup-node.ts'],
          env: { TZ: 'Europe/Berlin' },
        },
      },
      {
        extends: true,
        test: {
          name: 'chromium',
          // A browser test shares the machine's cores with Chromium's own processes: on a busy
          // machine a sound test can take well over the node tests' limit.
          testTimeout: 90_000,
          hookTimeout: 90_000,
          include: ['**/*.browser.test.ts'],
          setupFiles: ['core/testing/setup-browser.ts'],
          exclude: ['node_modules/**'],
          // One service for the browser tests; its addresses reach them through inject().
          globalSetup: ['sync/testing/browserServiceSetup.ts'],
          browser: {
            enabled: true,
            headless: true,
            // On a loaded machine the browser can take over the default minute to connect, and
            // then every browser file goes unrun.
            connectTimeout: 180_000,
            provider: playwright({
              launchOptions: { executablePath: '/usr/bin/chromium', args: chromiumArgs },
            }),
            instances: [{ browser: 'chromium' }],
            commands: { quomaControl, emulateReducedMotion, testMouse },
          },
        },
      },
    ],
  },
});
