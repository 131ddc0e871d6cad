// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import ApiKeysSettings from './ApiKeysSettings.vue';
import { API_KEYS_PAGE } from '../apiKeysPage';
import { keyRecord as record } from '../testing/keyRecord';
import { BASE, FULL_KEY, model, pageContext, WORKSPACES, type Model } from '../testing/keysPage';

const { t, setLocale } = useI18n();

function mount(keys: Model, options: Parameters<typeof pageContext>[1] = {}) {
  const { context, copy } = pageContext(keys, options);
  const view = render(ApiKeysSettings, { global: { provide: { [API_KEYS_PAGE as symbol]: context } } });
  return { view, copy };
}

beforeEach(() => setLocale('en'));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ApiKeysSettings', () => {
  it('loads the list on mount and shows the endpoint and the production snippet', async () => {
    const keys = model();
    const { view } = mount(keys);
    expect(keys.load).toHaveBeenCalledOnce();
    expect(view.container.querySelector('[data-endpoint]')?.textContent).toBe(`${BASE}/mcp`);
    const snippet = JSON.parse(view.container.querySelector('[data-snippet]')?.textContent ?? '');
    expect(snippet.mcpServers.corvane.env).toEqual({ CORVANE_API_KEY: 'cvq_…' });
    expect(await screen.findByText(t('apiKeysSettings.empty'))).toBeTruthy();
  });

  it('copies the endpoint and says so, and ignores a clipboard that refuses', async () => {
    const { view, copy } = mount(model());
    const button = view.container.querySelector('[data-copy-endpoint]') as HTMLElement;
    await fireEvent.click(button);
    expect(copy).toHaveBeenCalledWith(`${BASE}/mcp`);
    await waitFor(() => expect(button.getAttribute('aria-label')).toBe(t('apiKeysSettings.copied')));

    const snippetButton = view.container.querySelector('[data-copy-snippet]') as HTMLElement;
    copy.mockRejectedValueOnce(new Error('denied'));
    await fireEvent.click(snippetButton);
    expect(copy).toHaveBeenLastCalledWith(view.container.querySelector('[data-snippet]')?.textContent);
    // Let the refused write settle before looking.
    await new Promise((settled) => setTimeout(settled, 0));
    expect(snippetButton.getAttribute('aria-label')).toBe(t('apiKeysSettings.copy'));
  });

  it('creates a key for the only workspace, shows it once and forgets it on Done', async () => {
    const keys = model();
    const { view, copy } = mount(keys);
    await fireEvent.click(view.container.querySelector('[data-create-key]') as Element);
    expect(screen.queryByLabelText(t('apiKeysSettings.workspace'))).toBeNull();
    const field = screen.getByLabelText(t('apiKeysSettings.name')) as HTMLInputElement;
    expect(field.getAttribute('autocomplete')).toBe('off');
    expect(field.getAttribute('spellcheck')).toBe('false');
    await fireEvent.keyDown(field, { key: 'Enter' });
    expect(keys.created).toEqual([]);

    await fireEvent.update(field, '  Laptop ');
    await fireEvent.click(screen.getByText(t('apiKeysSettings.scopeRead')));
    await fireEvent.click(screen.getByText(t('apiKeysSettings.expiryDays', { count: 90 })));
    await fireEvent.keyDown(field, { key: 'Enter' });
    expect(keys.created).toEqual([
      { name: 'Laptop', workspaceId: 'ws1', scopes: ['quoma.tasks.read'], expiresInDays: 90 },
    ]);

    const panel = await screen.findByRole('status');
    expect(panel.textContent).toContain(FULL_KEY);
    expect(screen.queryByLabelText(t('apiKeysSettings.name'))).toBeNull();
    await fireEvent.click(view.container.querySelector('[data-copy-key]') as Element);
    expect(copy).toHaveBeenCalledWith(FULL_KEY);
    await waitFor(() => expect(panel.textContent).toContain(t('apiKeysSettings.copied')));
    await fireEvent.click(view.container.querySelector('[data-test-new-key]') as Element);
    await waitFor(() => expect(panel.textContent).toContain('Connected — workspace “Home”'));

    await fireEvent.click(screen.getByText(t('apiKeysSettings.done')));
    expect(view.container.textContent).not.toContain(FULL_KEY);
    expect(view.container.textContent).toContain(`${FULL_KEY.slice(0, 12)}…`);
  });

  it('offers the workspaces when there are several and names them in the rows', async () => {
    const keys = model([record('a', { workspaceId: 'ws2' })]);
    const { view } = mount(keys, { workspaces: WORKSPACES });
    expect(await screen.findByText(/Studio/)).toBeTruthy();
    await fireEvent.click(view.container.querySelector('[data-create-key]') as Element);
    const select = screen.getByLabelText(t('apiKeysSettings.workspace')) as HTMLSelectElement;
    expect(select.value).toBe('ws2');
    await fireEvent.update(select, 'ws1');
    await fireEvent.update(screen.getByLabelText(t('apiKeysSettings.name')), 'Home key');
    await fireEvent.click(view.container.querySelector('[data-submit-key]') as Element);
    expect(keys.created[0]).toMatchObject({
      workspaceId: 'ws1',
      scopes: ['quoma.tasks.read', 'quoma.tasks.write'],
      expiresInDays: null,
    });
  });

  it('keeps the form with the failure line when a creation fails', async () => {
    const keys = model();
    const { view } = mount(keys);
    await fireEvent.click(view.container.querySelector('[data-create-key]') as Element);
    await fireEvent.update(screen.getByLabelText(t('apiKeysSettings.name')), 'fail');
    await fireEvent.click(view.container.querySelector('[data-submit-key]') as Element);
    expect(await screen.findByText(t('apiKeysSettings.createFailed'))).toBeTruthy();
    expect(screen.queryByText('key_limit')).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('shows each key with its access, use and expiry', async () => {
    vi.useFakeTimers({ now: new Date('2026-05-01T12:00:00.000Z'), toFake: ['Date'] });
    const keys = model([
      record('old', {
        expiresAt: '2026-05-01T11:00:00.000Z',
        scopes: ['quoma.tasks.read', 'quoma.tasks.write'],
      }),
      record('soon', { expiresAt: '2026-05-02T12:00:00.000Z', lastUsedAt: '2026-04-30T08:00:00.000Z' }),
    ]);
    const { view } = mount(keys);
    const [expired, live] = [...view.container.querySelectorAll('[data-key-row]')].map(
      (row) => row.textContent ?? '',
    );
    expect(expired).toContain(t('apiKeysSettings.expired'));
    expect(expired).toContain(t('apiKeysSettings.scopeWrite'));
    expect(expired).toContain(t('apiKeysSettings.neverUsed'));
    expect(expired).not.toContain('expires');
    expect(live).not.toContain(t('apiKeysSettings.expired'));
    expect(live).toContain('last used Apr 30, 2026');
    expect(live).toContain('expires May 2, 2026');
    expect(live).toContain('created Jan 5, 2026');
  });

  it('tests a pasted key in the test section and revokes a key from its row', async () => {
    const keys = model([record('a')]);
    const { view } = mount(keys);
    const field = view.container.querySelector('[data-test-field]') as HTMLInputElement;
    expect(field.type).toBe('password');
    expect(field.placeholder).toBe('cvq_…');
    await fireEvent.update(field, 'cvq_wrong');
    await fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() =>
      expect(view.container.querySelector('[data-section-result]')?.textContent).toContain(
        t('apiKeysSettings.testFail'),
      ),
    );
    expect(keys.probed).toEqual(['cvq_wrong']);

    await fireEvent.click(screen.getByText(t('apiKeysSettings.revoke')));
    expect(keys.revoked).toEqual(['a']);
  });

  it('names the local service in the snippet', () => {
    const { view } = mount(model(), { apiBase: 'https://127.0.0.1:47810' });
    const snippet = JSON.parse(view.container.querySelector('[data-snippet]')?.textContent ?? '');
    expect(snippet.mcpServers.corvane.env.CORVANE_URL).toBe('https://127.0.0.1:47810');
  });
});
