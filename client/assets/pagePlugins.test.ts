import { describe, expect, it } from 'vitest';
import { BUILD_ID } from '@core';
import { buildRecord, inlineScriptProblems, placeThemeBoot, THEME_BOOT_TAG } from './pagePlugins';

describe('the start-page checks', () => {
  it.each([
    ['a module script file', '<script type="module" crossorigin src="/assets/index-1.js"></script>', 0],
    ['a classic script file', '<script src="/theme-boot.js"></script>', 0],
    ['an inline script', '<script>window.x = 1</script>', 1],
    ['an inline module', '<script type="module">import "/a.js"</script>', 1],
    ['a script file with a body', '<script src="/a.js">alert(1)</script>', 1],
    ['an inline event handler', '<img src="/a.png" onerror="alert(1)">', 1],
    ['a javascript: link', '<a href="javascript:void 0">x</a>', 1],
    ['a word that only looks like a handler', '<meta name="description" content="done on time">', 0],
  ])('%s gives %i problem(s)', (_name, html, count) => {
    expect(inlineScriptProblems(`<html><head>${html}</head></html>`)).toHaveLength(count);
  });

  it('puts the theme script last in the head, once', () => {
    const html = `<head>\n    <title>t</title>\n    ${THEME_BOOT_TAG}\n    <link rel="stylesheet" href="/a.css">\n  </head>`;
    const placed = placeThemeBoot(html);
    expect(placed.match(/theme-boot/g)).toHaveLength(1);
    expect(placed).toMatch(
      /<link rel="stylesheet" href="\/a.css">\s*<script src="\/theme-boot.js"><\/script>\s*<\/head>/,
    );
  });

  it('records the build with its four keys', () => {
    const record = buildRecord(new Date('2026-10-01T08:00:00.000Z'), '');
    expect(Object.keys(record)).toEqual(['build_id', 'commit', 'built_at', 'self_update']);
    expect(record).toMatchObject({ commit: '', built_at: '2026-10-01T08:00:00.000Z', self_update: 'direct' });
    expect(record.build_id).toBe(BUILD_ID);
    expect(record.build_id).toMatch(/^\d{4}\.\d{2}\.\d{2}-[0-9a-f]{7}$/);
  });
});
