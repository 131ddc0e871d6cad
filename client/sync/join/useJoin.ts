/**
 * Accepting an invite link: the join runs once the user is signed in (again each time the status
 * becomes "authenticated", until it succeeds), and opening what was joined mounts a shared list
 * or makes any other workspace the active one.
 */
import { computed, ref, watch, type ComputedRef, type Ref } from 'vue';
import type { Session } from '../session/session';
import type { Workspace } from '../session/sessionState';

export type JoinPhase = 'idle' | 'joining' | 'joined' | 'failed';

export interface Join {
  phase: Ref<JoinPhase>;
  joined: Ref<Workspace | null>;
  needsSignIn: ComputedRef<boolean>;
  /** Opens the joined workspace; `go` navigates within the page. */
  open(go: (path: string) => unknown): Promise<void>;
}

export function useJoin(
  token: () => string,
  session: Pick<Session, 'state' | 'joinWorkspace' | 'switchWorkspace'>,
): Join {
  const phase = ref<JoinPhase>('idle');
  const joined = ref<Workspace | null>(null);
  const needsSignIn = computed(
    () => session.state.status !== 'authenticated' && session.state.status !== 'unknown',
  );

  async function join(): Promise<void> {
    if (phase.value === 'joining' || phase.value === 'joined') return;
    phase.value = 'joining';
    const workspace = await session.joinWorkspace(token());
    joined.value = workspace;
    phase.value = workspace === null ? 'failed' : 'joined';
  }

  watch(
    () => session.state.status,
    (status) => {
      if (status === 'authenticated') void join();
    },
    { immediate: true },
  );

  return {
    phase,
    joined,
    needsSignIn,
    async open(go) {
      const workspace = joined.value;
      if (workspace === null) return;
      if (workspace.kind === 'shared') {
        await go('/shared/' + encodeURIComponent(workspace.id));
        return;
      }
      await session.switchWorkspace(workspace.id);
      await go('/');
    },
  };
}
