import { createLowlight } from 'lowlight';
import bash from 'highlight.js/lib/languages/bash';
import css from 'highlight.js/lib/languages/css';
import go from 'highlight.js/lib/languages/go';
import javascript from 'highlight.js/lib/languages/javascript';
import json from 'highlight.js/lib/languages/json';
import markdown from 'highlight.js/lib/languages/markdown';
import python from 'highlight.js/lib/languages/python';
import rust from 'highlight.js/lib/languages/rust';
import sql from 'highlight.js/lib/languages/sql';
import typescript from 'highlight.js/lib/languages/typescript';
import xml from 'highlight.js/lib/languages/xml';
import yaml from 'highlight.js/lib/languages/yaml';

/**
 * The code highlighter of code blocks: twelve grammars, each also reachable under the aliases its
 * grammar declares (js, ts, py, sh, yml, html, md, rs, ...). A block without a language, or with one
 * outside these, is coloured by automatic detection among the same twelve.
 */
export const CODE_LANGUAGES = {
  bash,
  css,
  go,
  javascript,
  json,
  markdown,
  python,
  rust,
  sql,
  typescript,
  xml,
  yaml,
} as const;

type CodeHighlighter = ReturnType<typeof createLowlight>;
let shared: CodeHighlighter | null = null;

/** The one highlighter every editor shares: its grammars are registered, and compiled, once a page. */
export function codeHighlighter(): CodeHighlighter {
  shared ??= createLowlight(CODE_LANGUAGES);
  return shared;
}
