// Serves the signed-in end-to-end client (build/e2e-sync-client) over HTTPS on 127.0.0.1 with
// the loopback certificate of scripts/dev-certs.sh, under the window's page policy widened by the
// one origin the build talks to, as the program's own policy adds its API origins.
//   node e2e/support/syncPreview.mjs <port, 0 for any free one> <api-origin>
// Prints "PREVIEW <origin>" once it listens; ends on SIGTERM.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const client = join(root, 'client');
const certs = join(root, '.quoma-dev', 'certs');
const [port, apiOrigin] = process.argv.slice(2);
if (!/^\d+$/.test(port ?? '') || !/^https:\/\/127\.0\.0\.1:\d+$/.test(apiOrigin ?? '')) {
  console.error('usage: syncPreview.mjs <port> <https://127.0.0.1:port>');
  process.exit(2);
}

const vite = await import(pathToFileURL(createRequire(join(client, 'package.json')).resolve('vite')).href);
const POLICY = 'Content-Security-Policy';
const server = await vite.preview({
  configFile: join(client, 'vite.config.ts'),
  logLevel: 'warn',
  build: { outDir: join(root, 'build', 'e2e-sync-client') },
  preview: {
    host: '127.0.0.1',
    port: Number(port),
    strictPort: true,
    https: { cert: readFileSync(join(certs, 'server.pem')), key: readFileSync(join(certs, 'server.key')) },
  },
  plugins: [
    {
      name: 'quoma-sync-page-policy',
      config(config) {
        const policy = String(config.preview?.headers?.[POLICY] ?? '');
        if (!policy.includes("connect-src 'self'")) throw new Error(`no connect-src in the page policy: ${policy}`);
        return {
          preview: { headers: { [POLICY]: policy.replace("connect-src 'self'", `connect-src 'self' ${apiOrigin}`) } },
        };
      },
    },
  ],
});
console.log(`PREVIEW https://127.0.0.1:${server.httpServer.address().port}`);
const stop = () => server.close().finally(() => process.exit(0));
process.once('SIGTERM', stop);
process.once('SIGINT', stop);
