/**
 * Moving a project or area, with everything under it, from the personal workspace into a shared
 * list on the account service, or out of a shared list back into the personal workspace, after the
 * user has agreed.
 */
import { useI18n } from '@i18n';
import { requestSyncRetry } from './driver/syncDriver';
import { askMoveConfirm, type MoveConfirmRequest } from './moveConfirm';
import { useSession } from './session/session';
import type { FetchFunction } from './session/nativeSession';
import type { SessionState } from './session/sessionState';

export type MovableTable = 'projects' | 'areas';

/** What the page shows: the shell passes its toast queue and its navigation. */
export interface SharedMoveScreen {
  toast(message: string): void;
  /** Opens the shared list's screen ("/shared/" and the encoded id). */
  openSharedList(workspaceId: string): void;
  /** Opens the project's or the area's own screen. */
  openRoot(table: MovableTable, rootId: string): void;
}

export interface SharedMoveOptions {
  session?: {
    apiBase: string;
    sessionFetch: FetchFunction;
    state: Pick<SessionState, 'csrfToken' | 'csrfHeader'>;
  };
  confirm?: (request: MoveConfirmRequest) => Promise<boolean>;
  requestSync?: () => void;
}

export interface SharedMoves {
  moveIntoList(
    workspaceId: string,
    listName: string,
    table: MovableTable,
    rootId: string,
    name: string,
  ): Promise<void>;
  makePersonal(workspaceId: string, table: MovableTable, rootId: string, name: string): Promise<void>;
}

async function movedSomething(response: Response): Promise<boolean> {
  if (!response.ok) return false;
  const answer: unknown = await response.json();
  if (typeof answer !== 'object' || answer === null) return false;
  const moved = (answer as { moved?: unknown }).moved;
  return moved !== undefined && moved !== false && moved !== 0 && moved !== null;
}

export function useSharedMoves(screen: SharedMoveScreen, options: SharedMoveOptions = {}): SharedMoves {
  const session = options.session ?? useSession();
  const confirm = options.confirm ?? askMoveConfirm;
  const requestSync = options.requestSync ?? requestSyncRetry;
  const { t } = useI18n();

  async function moveSubtree(
    direction: 'in' | 'out',
    workspaceId: string,
    rootTable: MovableTable,
    rootId: string,
  ): Promise<boolean> {
    if (session.apiBase === '') return false;
    const headers: Record<string, string> = { 'Content-Type': 'application/json' };
    const token = session.state.csrfToken;
    if (token) headers[session.state.csrfHeader] = token;
    try {
      const response = await session.sessionFetch(
        `${session.apiBase}/auth/workspaces/${encodeURIComponent(workspaceId)}/move-${direction}`,
        { method: 'POST', credentials: 'include', headers, body: JSON.stringify({ rootTable, rootId }) },
      );
      if (!(await movedSomething(response))) throw new Error('nothing moved');
    } catch {
      screen.toast(t('entity.moveFailed'));
      return false;
    }
    requestSync();
    return true;
  }

  return {
    async moveIntoList(workspaceId, listName, table, rootId, name) {
      const agreed = await confirm({
        title: t('entity.moveToListConfirmTitle', { list: listName }),
        description: t(
          table === 'projects' ? 'entity.moveToListConfirmProject' : 'entity.moveToListConfirmArea',
          {
            name,
          },
        ),
        confirmLabel: t('entity.moveToListConfirm'),
      });
      if (!agreed) return;
      if (!(await moveSubtree('in', workspaceId, table, rootId))) return;
      screen.toast(t('entity.movedToList'));
      screen.openSharedList(workspaceId);
    },
    async makePersonal(workspaceId, table, rootId, name) {
      const agreed = await confirm({
        title: t('entity.makePersonalConfirmTitle', { name }),
        description: t('entity.makePersonalConfirmText'),
        confirmLabel: t('entity.makePersonal'),
      });
      if (!agreed) return;
      if (!(await moveSubtree('out', workspaceId, table, rootId))) return;
      screen.toast(t(table === 'projects' ? 'entity.madePersonal' : 'entity.madePersonalArea'));
      screen.openRoot(table, rootId);
    },
  };
}
