// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { setDebugEnabled, useDebugLog } from '@sync';
import { TODOIST_LIMITS, TodoistImportError } from '../todoistModel';
import type { TodoistImportDeps } from '../useTodoistImport';
import TodoistImport from './TodoistImport.vue';

const { t, setLocale } = useI18n();
const engines = useTestEngines();

beforeAll(() => setLocale('en'));
afterEach(() => cleanup());

const HEADER = 'TYPE,CONTENT,DESCRIPTION,PRIORITY,INDENT,AUTHOR,RESPONSIBLE,DATE,DATE_LANG,TIMEZONE';
const ACCOUNT = {
  projects: [{ id: 'p', name: 'Garden', child_order: 0 }],
  items: [{ id: 'a', project_id: 'p', content: 'Water the roses', child_order: 0 }],
};

function setup(deps: Partial<TodoistImportDeps> = {}) {
  const engine = engines();
  const usage: [string, Record<string, unknown>][] = [];
  const track = (event: string, properties: Record<string, unknown>) => void usage.push([event, properties]);
  const view = render(TodoistImport, {
    props: {
      deps: {
        usage: { trackUsage: track, trackEvent: track },
        engine: () => engine,
        reminders: () => ({ engine, scopeId: null }),
        ...deps,
      },
    },
  });
  return { engine, usage, view };
}

const tokenField = () => screen.getByLabelText<HTMLInputElement>(t('todoistImport.tokenPlaceholder'));
const loadButton = () =>
  screen.getByRole<HTMLButtonElement>('button', { name: t('todoistImport.tokenLoad') });
const chooseRow = () =>
  screen.getByRole<HTMLButtonElement>('button', { name: new RegExp(t('todoistImport.choose')) });
const status = () => screen.getByRole('status');
const picker = (container: Element) =>
  container.ownerDocument.querySelector<HTMLInputElement>('input[type=file]')!;

async function pick(container: Element, files: File[]) {
  const input = picker(container);
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  await fireEvent.change(input);
}

describe('TodoistImport by token', () => {
  it('offers a secret field that no browser remembers or checks', () => {
    setup();
    expect(tokenField().type).toBe('password');
    expect(tokenField().getAttribute('autocomplete')).toBe('off');
    expect(tokenField().getAttribute('spellcheck')).toBe('false');
    expect(tokenField().placeholder).toBe(t('todoistImport.tokenPlaceholder'));
    expect(status().textContent?.trim()).toBe(t('todoistImport.tokenHint'));
    expect(loadButton().disabled).toBe(true);
  });

  it('loads the account, asks before importing, imports and clears the token', async () => {
    const fetchSync = vi.fn(async () => ACCOUNT);
    const { engine, usage } = setup({ fetchSync });
    await fireEvent.update(tokenField(), '  secret-token ');
    expect(loadButton().disabled).toBe(false);
    await fireEvent.submit(tokenField().form!);
    expect(fetchSync).toHaveBeenCalledWith('  secret-token ');

    const dialog = await screen.findByRole('alertdialog', { name: t('todoistImport.confirmTitle') });
    expect(dialog.textContent).toContain(t('todoistImport.summary', { projects: 1, tasks: 1 }));
    await fireEvent.click(screen.getByRole('button', { name: t('todoistImport.confirm') }));

    await waitFor(() =>
      expect(status().textContent?.trim()).toBe(t('todoistImport.done', { tasks: 1, projects: 1 })),
    );
    expect(tokenField().value).toBe('');
    expect((await engine.ctx.items.all()).map((item) => item.title)).toEqual(['Water the roses']);
    expect(engine.bus.canUndo).toBe(false);
    expect(usage).toEqual([
      ['feature_used', { feature: 'import_todoist' }],
      ['import.completed', { source: 'todoist_api', items: 2 }],
    ]);
  });

  it('keeps the token out of the debug log and the page storage', async () => {
    setDebugEnabled(true);
    const secret = 'f00dfeedcafe0123456789';
    setup({ fetchSync: async () => Promise.reject(new TodoistImportError('token')) });
    await fireEvent.update(tokenField(), secret);
    await fireEvent.click(loadButton());
    await waitFor(() => expect(status().textContent?.trim()).toBe(t('todoistImport.tokenRejected')));
    const kept = [
      JSON.stringify(useDebugLog().entries),
      JSON.stringify({ ...localStorage }),
      JSON.stringify({ ...sessionStorage }),
    ];
    expect(kept.filter((text) => text.includes(secret))).toEqual([]);
    setDebugEnabled(false);
  });

  it.each([
    ['token', 'todoistImport.tokenRejected'],
    ['network', 'todoistImport.tokenOffline'],
    ['todoist', 'todoistImport.tokenFailed'],
  ] as const)('says why a load failed for the reason "%s" and keeps the token', async (reason, key) => {
    setup({ fetchSync: async () => Promise.reject(new TodoistImportError(reason)) });
    await fireEvent.update(tokenField(), 'abc');
    await fireEvent.click(loadButton());
    await waitFor(() => expect(status().textContent?.trim()).toBe(t(key)));
    expect(tokenField().value).toBe('abc');
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('reads an answer it cannot map as a Todoist failure and an account without tasks as empty', async () => {
    const answers: unknown[] = [
      { items: 'garbage' },
      { projects: [{ id: 'in', name: 'Inbox', inbox_project: true }] },
    ];
    setup({ fetchSync: async () => answers.shift() });
    await fireEvent.update(tokenField(), 'abc');
    await fireEvent.click(loadButton());
    await waitFor(() => expect(status().textContent?.trim()).toBe(t('todoistImport.tokenFailed')));
    await fireEvent.click(loadButton());
    await waitFor(() => expect(status().textContent?.trim()).toBe(t('todoistImport.tokenEmpty')));
  });
});

describe('TodoistImport from files', () => {
  const project = new File(
    [
      [HEADER, 'section,Beds,,,,,,,,', 'task,Dig @outside,,1,1,,,tomorrow,en,', 'task,Plant,,4,2,,,,,'].join(
        '\n',
      ),
    ],
    'Garden [12].csv',
    { type: 'text/csv' },
  );

  it('reads the picked files, names what it will make, and imports on confirmation', async () => {
    const { engine, usage, view } = setup();
    await pick(view.container, [project]);
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain(
      t('todoistImport.summaryHeadings', { projects: 1, headings: 1, tasks: 2 }),
    );
    await fireEvent.click(screen.getByRole('button', { name: t('todoistImport.confirm') }));
    const done = t('todoistImport.doneHeadings', { tasks: 2, projects: 1, headings: 1 });
    await waitFor(() => expect(chooseRow().textContent).toContain(done));
    const items = await engine.ctx.items.all();
    expect(items.map((item) => [item.title, item.tags ?? []])).toEqual([
      ['Dig', ['outside']],
      ['Plant', []],
    ]);
    expect(usage.map(([event, properties]) => [event, properties])).toEqual([
      ['feature_used', { feature: 'import_csv' }],
      ['import.completed', { source: 'todoist_csv', items: 4 }],
    ]);
  });

  it('writes nothing when the confirmation is cancelled, and reads the same files again when picked again', async () => {
    const { engine, view } = setup();
    await pick(view.container, [project]);
    await fireEvent.click(await screen.findByRole('button', { name: t('common.cancel') }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(picker(view.container).value).toBe('');
    await pick(view.container, [project]);
    expect(await screen.findByRole('alertdialog')).toBeTruthy();
    expect(await engine.ctx.items.all()).toEqual([]);
  });

  it.each([
    ['files without tasks', [new File([HEADER], 'Empty.csv')], 'todoistImport.empty'],
    ['a damaged archive', [new File(['PK not really'], 'backup.zip')], 'todoistImport.failed'],
  ] as const)('reports %s', async (_case, files, key) => {
    const { view } = setup();
    await pick(view.container, [...files]);
    await waitFor(() => expect(chooseRow().textContent).toContain(t(key)));
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('refuses a file over the size cap without reading it', async () => {
    const { view } = setup({ limits: { ...TODOIST_LIMITS, fileBytes: 16 } });
    const read = vi.spyOn(project, 'arrayBuffer');
    await pick(view.container, [project]);
    await waitFor(() => expect(chooseRow().textContent).toContain(t('todoistImport.failed')));
    expect(read).not.toHaveBeenCalled();
    read.mockRestore();
  });

  it('reports a failed import and keeps what was written before the failure', async () => {
    const closed = engines();
    closed.ctx.db.close();
    const { engine, view } = setup({ reminders: () => ({ engine: closed, scopeId: null }) });
    const timed = new File(
      [
        [HEADER, 'task,Dig,,,1,,,,,', 'task,Plant,,,1,,,2030-01-01 09:00,,', 'task,Water,,,1,,,,,'].join(
          '\n',
        ),
      ],
      'G.csv',
    );
    await pick(view.container, [timed]);
    await fireEvent.click(await screen.findByRole('button', { name: t('todoistImport.confirm') }));
    await waitFor(() => expect(chooseRow().textContent).toContain(t('todoistImport.failed')));
    expect(chooseRow().disabled).toBe(false);
    expect((await engine.ctx.items.all()).map((item) => item.title)).toEqual(['Dig', 'Plant']);
  });
});
