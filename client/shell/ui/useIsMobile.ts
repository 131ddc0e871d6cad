/**
 * One shared flag: the window is at most 767 px wide (the phone layout). One media query serves
 * the whole client; its change listener is attached while at least one scope uses the flag.
 */

import { getCurrentScope, onScopeDispose, readonly, ref, type Ref } from 'vue';

export const MOBILE_QUERY = '(max-width: 767px)';

interface MobileQuery {
  readonly matches: boolean;
  addEventListener(type: 'change', listener: (event: { matches: boolean }) => void): void;
  removeEventListener(type: 'change', listener: (event: { matches: boolean }) => void): void;
}

export interface IsMobile {
  isMobile: Readonly<Ref<boolean>>;
}

export function createIsMobile(
  matchMedia: ((query: string) => MobileQuery) | undefined = typeof globalThis.matchMedia === 'function'
    ? (query) => globalThis.matchMedia(query)
    : undefined,
): () => IsMobile {
  const query = matchMedia?.(MOBILE_QUERY);
  const flag = ref(query?.matches ?? false);
  const result: IsMobile = { isMobile: readonly(flag) };
  let users = 0;
  const onChange = (event: { matches: boolean }): void => {
    flag.value = event.matches;
  };

  return function useIsMobile(): IsMobile {
    if (!query) return result;
    flag.value = query.matches;
    if (getCurrentScope()) {
      users += 1;
      if (users === 1) query.addEventListener('change', onChange);
      onScopeDispose(() => {
        users -= 1;
        if (users === 0) query.removeEventListener('change', onChange);
      });
    }
    return result;
  };
}

export const useIsMobile: () => IsMobile = createIsMobile();
