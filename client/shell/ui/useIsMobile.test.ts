import { describe, expect, it } from 'vitest';
import { effectScope } from 'vue';
import { createIsMobile, MOBILE_QUERY } from './useIsMobile';

function fakeQuery(initial: boolean) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  const queries: string[] = [];
  const query = {
    matches: initial,
    addEventListener: (_type: 'change', listener: (event: { matches: boolean }) => void) =>
      listeners.add(listener),
    removeEventListener: (_type: 'change', listener: (event: { matches: boolean }) => void) =>
      listeners.delete(listener),
  };
  return {
    listeners,
    queries,
    matchMedia: (text: string) => {
      queries.push(text);
      return query;
    },
    change(matches: boolean) {
      query.matches = matches;
      for (const listener of listeners) listener({ matches });
    },
  };
}

describe('useIsMobile', () => {
  it('shares one listener between scopes, flips both at once and removes it after the last', () => {
    const media = fakeQuery(false);
    const useIsMobile = createIsMobile(media.matchMedia);
    const first = effectScope();
    const second = effectScope();
    const a = first.run(() => useIsMobile())!;
    const b = second.run(() => useIsMobile())!;
    expect(media.queries).toEqual([MOBILE_QUERY]);
    expect(media.listeners.size).toBe(1);

    media.change(true);
    expect([a.isMobile.value, b.isMobile.value]).toEqual([true, true]);

    first.stop();
    expect(media.listeners.size).toBe(1);
    second.stop();
    expect(media.listeners.size).toBe(0);
  });

  it('refreshes the flag from the query on each call', () => {
    const media = fakeQuery(false);
    const useIsMobile = createIsMobile(media.matchMedia);
    const scope = effectScope();
    const state = scope.run(() => useIsMobile())!;
    scope.stop();
    media.change(true);
    expect(state.isMobile.value).toBe(false);
    expect(useIsMobile().isMobile.value).toBe(true);
  });

  it('is false without a window', () => {
    expect(createIsMobile(undefined)().isMobile.value).toBe(false);
  });
});
