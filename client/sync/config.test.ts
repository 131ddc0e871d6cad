import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { DEFAULT_API_BASE, readBuildSettings } from './config';

describe('build settings', () => {
  it('defaults to the loopback service origin the native build uses', () => {
    const cmake = readFileSync(new URL('../../cmake/Settings.cmake', import.meta.url), 'utf8');
    const port = /set\(QUOMA_SERVICE_PORT "(\d+)"/.exec(cmake)?.[1];
    const origin = /set\(QUOMA_API_ORIGIN_EN "([^"]+)"/.exec(cmake)?.[1];
    expect(port).toBeDefined();
    expect(origin?.replace('${QUOMA_SERVICE_PORT}', port ?? '')).toBe(DEFAULT_API_BASE);
    expect(readBuildSettings({}).apiBase).toBe(DEFAULT_API_BASE);
  });

  it.each([
    [{}, DEFAULT_API_BASE, DEFAULT_API_BASE + '/api/v1/events/batch'],
    [
      { VITE_QUOMA_API_BASE: 'https://x.test/api///' },
      'https://x.test/api',
      'https://x.test/api/v1/events/batch',
    ],
    [
      { VITE_QUOMA_API_BASE: 'https://x.test', VITE_QUOMA_EVENTS_URL: 'https://e.test/in/' },
      'https://x.test',
      'https://e.test/in',
    ],
    [{ VITE_QUOMA_API_BASE: '' }, '', ''],
  ])('reads %o as API base %s and events URL %s', (env, apiBase, eventsUrl) => {
    const settings = readBuildSettings(env);
    expect(settings.apiBase).toBe(apiBase);
    expect(settings.eventsUrl).toBe(eventsUrl);
    expect(settings.productionApiBase).toBe('');
    expect(settings.productionWebHost).toBe('');
  });
});
