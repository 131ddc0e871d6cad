// The program's settings from its environment: the key is required, the address has a default.

/** The edition's production API origin. */
export const PRODUCTION_API_BASE = 'https://api.corvane.example';

const KEY_PREFIX = 'cvq_';

/** Answers {apiKey, apiBase} or {problem}: a sentence for standard error that never shows the key. */
export function readSettings(env) {
  const apiKey = (env.CORVANE_API_KEY ?? '').trim();
  if (apiKey === '') return { problem: 'CORVANE_API_KEY is not set: create a key on the integrations page.' };
  if (!apiKey.startsWith(KEY_PREFIX)) {
    return { problem: `CORVANE_API_KEY is not a Corvane key (those begin with "${KEY_PREFIX}").` };
  }
  const apiBase = (env.CORVANE_URL ?? '').trim() || PRODUCTION_API_BASE;
  try {
    const url = new URL(apiBase);
    if (url.protocol !== 'https:' && url.protocol !== 'http:') throw new Error('not http');
  } catch {
    return { problem: `CORVANE_URL is not an http or https address: ${apiBase}` };
  }
  return { apiKey, apiBase };
}
