/** The workspace pages of the settings: one console view per page, and the audit log. */
import { defineAsyncComponent, h, type FunctionalComponent } from 'vue';
import type { ConsoleView } from './workspaceConsole';

const Console = defineAsyncComponent(() => import('./WorkspaceSettings.vue'));
const AuditLog = defineAsyncComponent(() => import('../audit/WorkspaceAuditLog.vue'));

const consolePage = (view: Exclude<ConsoleView, 'all'>): FunctionalComponent => {
  const page: FunctionalComponent = () => h(Console, { showHeading: false, view });
  return page;
};
const auditPage: FunctionalComponent = () => h(AuditLog, { showHeading: false });

export const WORKSPACE_PAGES = [
  ['workspace', consolePage('overview')],
  ['workspace-storage', consolePage('storage')],
  ['workspace-members', consolePage('members')],
  ['workspace-invites', consolePage('invites')],
  ['workspace-roles', consolePage('roles')],
  ['workspace-audit', auditPage],
] as const;
