/**
 * Build plugins of the start page: the pre-paint theme script goes last in the head as a classic
 * script, the build fails when the page would hold an inline script or event handler (the host
 * admits only hashed script files), and build.json records which build this is.
 */

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

/**
 * The window's page policy (config/app_config.cpp) as a plain server sends it: the host adds one
 * hash per embedded script file, which script-src 'self' stands for here.
 */
export const PAGE_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "img-src 'self' data: blob:",
  "style-src 'self' 'unsafe-inline'",
  "font-src 'self' data:",
  // Todoist's API origin, which the window admits for the import by token.
  "connect-src 'self' https://api.todoist.com",
].join('; ');

export const THEME_BOOT_TAG = '<script src="/theme-boot.js"></script>';

/** The problems that keep a page from loading under a policy of hashed script files only. */
export function inlineScriptProblems(html: string): string[] {
  const problems: string[] = [];
  for (const match of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    const attributes = match[1] ?? '';
    if (!/\bsrc\s*=/i.test(attributes)) problems.push(`inline script: ${match[0].slice(0, 80)}`);
    else if ((match[2] ?? '').trim() !== '') problems.push(`script with a body: ${match[0].slice(0, 80)}`);
  }
  for (const match of html.matchAll(/<[a-z][^>]*\s(on[a-z]+)\s*=/gi)) {
    problems.push(`inline event handler ${match[1]}`);
  }
  if (/\bhref\s*=\s*["']?\s*javascript:/i.test(html)) problems.push('javascript: link');
  return problems;
}

/** Puts the theme script last in the head, after everything Vite injected. */
export function placeThemeBoot(html: string): string {
  const without = html.replace(/\s*<script src="\/theme-boot\.js"><\/script>/g, '');
  return without.replace(/(\s*)<\/head>/i, `\n    ${THEME_BOOT_TAG}$1</head>`);
}

/** The page names its entry relative to itself, outside the page root; the dev server serves it by file path. */
const ENTRY_SOURCE = 'src="../app/main.ts"';
const ENTRY_FILE = fileURLToPath(new URL('../app/main.ts', import.meta.url));

export function startPage(): Plugin {
  return {
    name: 'quoma-start-page',
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const page = placeThemeBoot(
          context.server ? html.replace(ENTRY_SOURCE, `src="/@fs${ENTRY_FILE}"`) : html,
        );
        if (context.bundle) {
          const problems = inlineScriptProblems(page);
          if (problems.length > 0)
            throw new Error(`The start page would not load in the window:\n${problems.join('\n')}`);
        }
        return page;
      },
    },
  };
}

function sourceCommit(): string {
  try {
    return execFileSync('git', ['rev-parse', 'HEAD'], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    }).trim();
  } catch {
    return '';
  }
}

/**
 * The core's build id. The build reads it from the constants file's text: that module also reads
 * values the bundler defines, which do not exist while the build configuration loads.
 */
export function coreBuildId(
  path: string = fileURLToPath(new URL('../core/platform/constants.ts', import.meta.url)),
): string {
  const found = /export const BUILD_ID\s*=\s*'([^']+)'/.exec(readFileSync(path, 'utf8'));
  if (!found?.[1]) throw new Error(`no BUILD_ID in ${path}`);
  return found[1];
}

export function buildRecord(now: Date = new Date(), commit: string = sourceCommit()) {
  return { build_id: coreBuildId(), commit, built_at: now.toISOString(), self_update: 'direct' };
}

export function buildJson(): Plugin {
  return {
    name: 'quoma-build-json',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'build.json',
        source: `${JSON.stringify(buildRecord(), null, 2)}\n`,
      });
    },
  };
}
