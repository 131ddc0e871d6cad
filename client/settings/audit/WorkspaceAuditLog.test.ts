// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { useSession, type Workspace } from '@sync';
import { createAuditLog } from './useAuditLog';
import WorkspaceAuditLog from './WorkspaceAuditLog.vue';

const { t, setLocale } = useI18n();
const session = useSession();

function as(role: Workspace['role']) {
  Object.assign(session.state, {
    status: 'authenticated',
    userId: 'u1',
    workspaceId: 'w-team',
    workspaces: [{ id: 'w-team', name: 'Team', kind: 'company', role }],
  });
}

function mount(answers: Response[]) {
  const requests: string[] = [];
  const sessionFetch = async (input: RequestInfo | URL) => {
    requests.push(String(input));
    return answers.shift() ?? Response.json({});
  };
  const log = createAuditLog({ apiBase: 'https://api.example.test', sessionFetch });
  render(WorkspaceAuditLog, { props: { showHeading: false, log } });
  return { requests };
}

const page = (count: number) =>
  Array.from({ length: count }, (_, index) => ({
    type: index === 0 ? 'workspace.member.role_changed' : 'workspace.invite.revoked',
    occurredAt: new Date(Date.UTC(2030, 0, 1) - index * 60_000).toISOString(),
    actorUserId: index === 1 ? null : `actor-${index}`,
    targetEmail: index === 1 ? 'gleb@x.test' : null,
    beforeRole: index === 0 ? 'admin' : null,
    afterRole: index === 0 ? 'member' : null,
    metadata: index === 2 ? { targetHints: { projectId: 'p-7' } } : null,
  }));

afterEach(() => {
  cleanup();
  setLocale('en');
  Object.assign(session.state, { status: 'unknown', userId: null, workspaceId: null, workspaces: [] });
});

describe('WorkspaceAuditLog', () => {
  it('a member sees only the restricted text and nothing is asked', () => {
    as('member');
    const wire = mount([]);
    expect(screen.getByText(t('workspaceAudit.restrictedBody'))).toBeTruthy();
    expect(screen.getByText(t('workspaceAudit.restricted'))).toBeTruthy();
    expect(wire.requests).toHaveLength(0);
  });

  it('shows each event with its label, target, actor and detail, offers more, and filters on the device', async () => {
    setLocale('en');
    as('admin');
    mount([Response.json({ events: page(50) })]);
    await screen.findByText(t('workspaceAudit.eventCount', { count: 50 }));
    const list = screen.getByRole('list', { name: t('workspaceAudit.title') });
    const [roleChange, revoked, hinted] = within(list).getAllByRole('listitem');
    expect(within(roleChange!).getByText('Role changed')).toBeTruthy();
    expect(within(roleChange!).getByText('Admin -> Member')).toBeTruthy();
    expect(within(revoked!).getByText('gleb@x.test')).toBeTruthy();
    expect(within(revoked!).getByText('Actor: Deleted user')).toBeTruthy();
    expect(within(hinted!).getByText('p-7')).toBeTruthy();
    expect(screen.getByRole('button', { name: t('workspaceAudit.loadMore') })).toBeTruthy();

    await fireEvent.update(
      screen.getByRole('searchbox', { name: t('workspaceAudit.actorPlaceholder') }),
      'nobody',
    );
    expect(screen.getByText(t('workspaceAudit.noFilteredEvents'))).toBeTruthy();
    expect(screen.queryByRole('button', { name: t('workspaceAudit.loadMore') })).toBeNull();
  });

  it('a 403 shows the forbidden text', async () => {
    as('owner');
    mount([new Response('', { status: 403 })]);
    await screen.findByText(t('workspaceAudit.error.audit_forbidden'));
  });
});
