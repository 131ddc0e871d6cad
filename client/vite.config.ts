import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import tailwindcss from '@tailwindcss/vite';
import { clientAliases } from './aliases';
import { iconChildrenPlugin } from './assets/iconPlugin';
import { buildJson, PAGE_POLICY, startPage } from './assets/pagePlugins';
import { buildDefines } from './projectVersion';

const root = fileURLToPath(new URL('./assets', import.meta.url));

// The host embeds every file of dist/ and admits only hashed script files,
// so the page must not carry inline scripts: Vite's module preload polyfill
// is turned off and every script is emitted as a separate file.
export default defineConfig({
  root,
  base: '/',
  plugins: [vue(), tailwindcss(), iconChildrenPlugin(), startPage(), buildJson()],
  resolve: { alias: clientAliases },
  define: buildDefines(),
  // The product base addresses are plain build settings without Vite's prefix.
  envPrefix: ['VITE_', 'LARKPAGE_URL', 'BRIMMET_URL', 'ACCOUNTS_URL'],
  publicDir: fileURLToPath(new URL('./assets/public', import.meta.url)),
  // The built client is previewed under the window's page policy, so what the window refuses fails here too.
  preview: { headers: { 'Content-Security-Policy': PAGE_POLICY } },
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    target: 'es2022',
  },
});
