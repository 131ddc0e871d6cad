/** Work that must finish before the page signs out or switches account, awaited in order. */
export type SignOutHook = () => Promise<void> | void;

export interface SignOutHooks {
  onBeforeSignOut(hook: SignOutHook): () => void;
  runSignOutHooks(): Promise<void>;
}

export function createSignOutHooks(): SignOutHooks {
  const hooks = new Set<SignOutHook>();
  return {
    onBeforeSignOut(hook) {
      hooks.add(hook);
      return () => {
        hooks.delete(hook);
      };
    },
    async runSignOutHooks() {
      for (const hook of [...hooks]) await hook();
    },
  };
}
