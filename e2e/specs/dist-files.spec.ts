// The production build as the host embeds it, checked as files.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { expect, test } from '../support/fixtures';

const dist = join(__dirname, '..', '..', 'dist');
const read = (name: string) => readFileSync(join(dist, name), 'utf8');

function allFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? allFiles(path) : [path];
  });
}

/** The head's elements in order, each as tag plus its distinguishing attribute. */
function headOutline(html: string): string[] {
  const head = /<head>([\s\S]*?)<\/head>/.exec(html)![1]!;
  return [...head.matchAll(/<(meta|link|title|script)\b([^>]*)>/g)].map(([, tag, attributes]) => {
    const attr = (name: string) => new RegExp(`\\b${name}="([^"]*)"`).exec(attributes!)?.[1];
    if (tag === 'meta') return `meta ${attr('charset') ? 'charset' : attr('name')}`;
    if (tag === 'link') return `link ${attr('rel')}`;
    if (tag === 'script') return attr('type') === 'module' ? 'script module' : `script ${attr('src')}`;
    return tag!;
  });
}

test.describe('the production files', () => {
  test('the head is in its order, the theme script last and classic', () => {
    // Chunks the entry imports bring their own stylesheets: one or more, all before the theme script.
    const outline = headOutline(read('index.html'))
      .filter((entry) => entry !== 'link modulepreload')
      .filter((entry, index, all) => entry !== 'link stylesheet' || all[index - 1] !== 'link stylesheet');
    expect(outline).toEqual([
      'meta charset',
      'link icon',
      'meta viewport',
      'meta description',
      'meta application-name',
      'meta theme-color',
      'link manifest',
      'link apple-touch-icon',
      'meta apple-mobile-web-app-capable',
      'meta mobile-web-app-capable',
      'meta apple-mobile-web-app-status-bar-style',
      'meta apple-mobile-web-app-title',
      'title',
      'script module',
      'link stylesheet',
      'script /theme-boot.js',
    ]);
    const html = read('index.html');
    expect(html).toContain('<html lang="ru" data-theme="light">');
    expect(html).toContain('content="width=device-width, initial-scale=1.0, viewport-fit=cover"');
    expect(html).toMatch(/<body>\s*<div id="app"><\/div>\s*<\/body>/);
  });

  test('hold no inline script and no inline event handler', () => {
    for (const file of allFiles(dist).filter((path) => path.endsWith('.html'))) {
      const html = readFileSync(file, 'utf8');
      for (const [, attributes, body] of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)) {
        expect(attributes, relative(dist, file)).toMatch(/\bsrc="/);
        expect(body!.trim()).toBe('');
      }
      expect(html).not.toMatch(/<[a-z][^>]*\son[a-z]+\s*=/i);
    }
  });

  test('the two manifests have three shortcuts each', () => {
    const expected = {
      'manifest.webmanifest': { name: 'Корвейн Квома', lang: 'ru', first: 'Новое дело' },
      'manifest-en.webmanifest': { name: 'Corvane Quoma', lang: 'en', first: 'New task' },
    };
    for (const [file, facts] of Object.entries(expected)) {
      const manifest = JSON.parse(read(file));
      expect(manifest.name).toBe(facts.name);
      expect(manifest.lang).toBe(facts.lang);
      expect(manifest.display).toBe('standalone');
      expect(manifest.shortcuts.map((s: { url: string }) => s.url)).toEqual(['/capture', '/inbox', '/today']);
      expect(manifest.shortcuts[0].name).toBe(facts.first);
      expect(manifest.icons.map((i: { purpose: string }) => i.purpose)).toEqual(['any', 'maskable']);
    }
  });

  test('the images have their sizes, read from the PNG header', () => {
    const sizes: Record<string, [number, number, boolean]> = {
      'app-icon.png': [1024, 1024, true],
      'app-icon-maskable.png': [1024, 1024, true],
      'apple-touch-icon.png': [180, 180, false],
      'wordmark-en.png': [512, 85, true],
      'wordmark-ru.png': [487, 91, true],
    };
    for (const [file, [width, height, alpha]] of Object.entries(sizes)) {
      const bytes = readFileSync(join(dist, file));
      expect(bytes.subarray(1, 4).toString('ascii'), file).toBe('PNG');
      expect([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], file).toEqual([width, height]);
      // Colour type 6 is RGBA, 2 is RGB.
      expect(bytes[25] === 6, `${file} has transparency`).toBe(alpha);
    }
  });

  test('build.json names the build', () => {
    const record = JSON.parse(read('build.json'));
    expect(Object.keys(record)).toEqual(['build_id', 'commit', 'built_at', 'self_update']);
    expect(record.build_id).toMatch(/^\d{4}\.\d{2}\.\d{2}-[0-9a-f]{7}$/);
    expect(record.self_update).toBe('direct');
    expect(Number.isNaN(Date.parse(record.built_at))).toBe(false);
  });

  test('the stylesheet holds the utilities that components outside the page root use', () => {
    const css = allFiles(join(dist, 'assets'))
      .filter((path) => path.endsWith('.css'))
      .map((path) => readFileSync(path, 'utf8'))
      .join('\n');
    // From PageHeader and EmptyState in client/shell/atoms.
    expect(css).toContain('.text-ink-sub{');
    expect(css).toContain('.border-accent{');
    expect(css).toContain('--color-bg-sub');
  });

  test('carry none of the test hooks', () => {
    for (const file of allFiles(dist).filter((path) => /\.(js|html|css|json)$/.test(path))) {
      expect(readFileSync(file, 'utf8').includes('__cvnTest'), relative(dist, file)).toBe(false);
    }
  });
});
