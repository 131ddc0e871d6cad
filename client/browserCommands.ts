/**
 * Browser-test commands that run in the test runner's Node process: test control of the local
 * service answers loopback peers only and sends no CORS headers, so pages reach it through here.
 */
import type { BrowserCommand } from 'vitest/node';

export const quomaControl: BrowserCommand<
  [url: string, method: 'GET' | 'POST', path: string, body?: Record<string, unknown>]
> = async (_context, url, method, path, body) => {
  let address = new URL(url).origin + path;
  let init: RequestInit = { method };
  if (method === 'GET' && body) address += '?' + new URLSearchParams(body as Record<string, string>);
  else if (body)
    init = { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
  const response = await fetch(address, init);
  if (!response.ok) throw new Error(`test control ${method} ${path}: ${response.status}`);
  return response.json();
};

declare module 'vitest/browser' {
  interface BrowserCommands {
    quomaControl(
      url: string,
      method: 'GET' | 'POST',
      path: string,
      body?: Record<string, unknown>,
    ): Promise<unknown>;
  }
}
