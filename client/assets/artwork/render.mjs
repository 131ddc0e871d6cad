#!/usr/bin/env node
// Renders the app icons and the two wordmarks of client/assets/public from the artwork here, in
// Debian's Chromium:  node client/assets/artwork/render.mjs
// The wordmarks are alpha masks (black on transparent) set in Geist 600 from the bundled fonts.
/* global document, console */
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const here = dirname(fileURLToPath(import.meta.url));
const client = join(here, '..', '..');
const publicDir = join(here, '..', 'public');
const require = createRequire(join(client, 'package.json'));
const { chromium } = require('playwright');
const args = require('./chromium-args.json');

const svg = await readFile(join(here, 'app-icon.svg'), 'utf8');
const fontDir = join(client, 'node_modules/@fontsource/geist/files');
const font = async (name) =>
  `data:font/woff2;base64,${(await readFile(join(fontDir, name))).toString('base64')}`;
const latin = await font('geist-latin-600-normal.woff2');
const cyrillic = await font('geist-cyrillic-600-normal.woff2');

function page(body, css = '') {
  return `<!doctype html><style>
    @font-face { font-family: Geist; font-weight: 600; src: url('${latin}'); }
    @font-face { font-family: Geist; font-weight: 600; unicode-range: U+0400-045F; src: url('${cyrillic}'); }
    html, body { margin: 0; background: transparent; }
    ${css}
  </style>${body}`;
}

const wordmarkCss = `.w { display: flex; align-items: center; justify-content: center; font: 600 var(--size) Geist;
  letter-spacing: -0.02em; color: #000; white-space: nowrap; width: 100vw; height: 100vh; }`;

const targets = [
  { file: 'app-icon.png', width: 1024, height: 1024, html: page(svg) },
  {
    file: 'app-icon-maskable.png',
    width: 1024,
    height: 1024,
    // The maskable form fills the canvas up to its rounded corners, so a mask cuts only ground.
    html: page(
      svg.replace(
        'x="72" y="72" width="880" height="880" rx="208"',
        'x="0" y="0" width="1024" height="1024" rx="96"',
      ),
    ),
  },
  {
    file: 'apple-touch-icon.png',
    width: 180,
    height: 180,
    opaque: true,
    html: page(
      svg.replace(
        'x="72" y="72" width="880" height="880" rx="208"',
        'x="0" y="0" width="1024" height="1024" rx="0"',
      ),
      'svg { width: 180px; height: 180px; display: block; }',
    ),
  },
  {
    file: 'wordmark-en.png',
    width: 512,
    height: 85,
    html: page('<div class="w" style="--size:60px">Corvane Quoma</div>', wordmarkCss),
  },
  {
    file: 'wordmark-ru.png',
    width: 487,
    height: 91,
    html: page('<div class="w" style="--size:58px">Корвейн Квома</div>', wordmarkCss),
  },
];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
try {
  for (const target of targets) {
    const context = await browser.newContext({ viewport: { width: target.width, height: target.height } });
    const tab = await context.newPage();
    await tab.setContent(target.html);
    await tab.evaluate(async () => {
      await document.fonts.load('600 40px Geist', 'Corvane Квома');
      await document.fonts.ready;
    });
    await tab.screenshot({ path: join(publicDir, target.file), omitBackground: !target.opaque });
    await context.close();
    console.log(`${target.file} ${target.width}x${target.height}`);
  }
} finally {
  await browser.close();
}
