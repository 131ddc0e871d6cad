/**
 * The debug log as it leaves the page (copied or downloaded): the export text's lines, with every
 * value whose key names a credential replaced, in the entries' data and in "key=value" or
 * "key: value" pieces of their messages.
 */
import type { DebugLogEntry } from '@sync';

export const REDACTED = '[redacted]';

const SECRET_KEY = /token|authori[sz]ation|secret|passw(or)?d|api[\s_-]?key|csrf|cookie/i;
// A secret-named key followed by "=" or ":" and its value, up to a blank, "&", ",", ";" or a quote.
const SECRET_PAIR =
  /\b([\w-]*(?:token|authori[sz]ation|secret|passw(?:or)?d|api[\s_-]?key|csrf|cookie)[\w-]*)(["']?\s*[:=]\s*["']?)(?:(bearer|basic)\s+)?[^\s&,;"']+/gi;

export function isSecretKey(key: string): boolean {
  return SECRET_KEY.test(key);
}

export function redactText(text: string): string {
  return text.replace(
    SECRET_PAIR,
    (_match, key: string, separator: string, scheme: string | undefined) =>
      `${key}${separator}${scheme ? `${scheme} ` : ''}${REDACTED}`,
  );
}

export function redactValue(value: unknown, depth = 0): unknown {
  if (typeof value === 'string') return redactText(value);
  if (depth > 8 || value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map((entry) => redactValue(entry, depth + 1));
  return Object.fromEntries(
    Object.entries(value as Record<string, unknown>).map(([key, entry]) => [
      key,
      isSecretKey(key) ? REDACTED : redactValue(entry, depth + 1),
    ]),
  );
}

/** One line per entry, oldest first: time, level, category, message and the data as compact JSON. */
export function redactedLogText(entries: readonly DebugLogEntry[]): string {
  return entries
    .map((entry) => {
      const head = `[${new Date(entry.ts).toISOString()}] ${entry.level.toUpperCase()} ${entry.category}: ${redactText(entry.message)}`;
      return entry.data === undefined ? head : `${head} ${JSON.stringify(redactValue(entry.data))}`;
    })
    .join('\n');
}

/** corvane-debug-YYYY-MM-DDTHH:MM:SS.txt for the time given. */
export function debugLogFileName(now: Date): string {
  return `corvane-debug-${now.toISOString().slice(0, 19)}.txt`;
}

export function downloadText(text: string, name: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.rel = 'noopener';
  document.body.append(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}
