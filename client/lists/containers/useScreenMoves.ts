/** The moves into and out of shared lists as a screen makes them: failures as toasts, the result opened. */
import { showToast, useNavigation } from '@shell';
import { useSharedMoves, type SharedMoves } from '@sync';

export function useScreenMoves(): SharedMoves {
  const navigation = useNavigation();
  return useSharedMoves({
    toast: (message) => showToast(message),
    openSharedList: (workspaceId) => navigation.navigate({ kind: 'shared', id: workspaceId }),
    openRoot: (table, rootId) =>
      navigation.navigate({ kind: table === 'projects' ? 'project' : 'area', id: rootId }),
  });
}
