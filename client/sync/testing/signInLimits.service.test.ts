import { describe, expect, it } from 'vitest';
import { useLocalService } from './localService';

const withoutLimits = useLocalService();
const withLimits = useLocalService({ signInLimits: true });

/** The status of each of `count` code requests for one address. */
async function requestCodes(url: string, email: string, count: number): Promise<number[]> {
  const statuses: number[] = [];
  for (let i = 0; i < count; i += 1) {
    const answer = await fetch(`${url}/auth/otp/request`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email }),
    });
    statuses.push(answer.status);
  }
  return statuses;
}

describe('the launcher and the sign-in limits', () => {
  it('starts the service without them, so suites may sign in as often as they like', async () => {
    const statuses = await requestCodes(withoutLimits.url, 'many@example.test', 8);
    expect(statuses.every((status) => status === 200)).toBe(true);
  });

  it('keeps them when asked: the sixth code request within the window is refused', async () => {
    const statuses = await requestCodes(withLimits.url, 'limited@example.test', 6);
    expect(statuses.slice(0, 5).every((status) => status === 200)).toBe(true);
    expect(statuses[5]).toBe(429);
  });
});
