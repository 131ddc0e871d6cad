import { describe, expect, it } from 'vitest';
import { useLocalService } from './localService';

const service = useLocalService();

describe('origins the service admits under test control', () => {
  it.each([
    ['http://localhost:63315', true],
    ['http://127.0.0.1:5173', true],
    ['http://[::1]:8080', true],
    ['http://localhost', true],
    ['quoma-app://localhost', true],
    ['http://localhost.evil.test', false],
    ['https://localhost:63315', false],
    ['http://127.0.0.2:80', false],
    ['http://example.test', false],
  ])('%s admitted with credentials: %s', async (origin, admitted) => {
    const answer = await fetch(service.url + '/auth/session', {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'POST' },
    });
    expect(answer.headers.get('access-control-allow-origin')).toBe(admitted ? origin : null);
    expect(answer.headers.get('access-control-allow-credentials')).toBe(admitted ? 'true' : null);
  });
});
