import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, describe, expect, it } from 'vitest';
import { TODOIST_LIMITS, TodoistImportError, TodoistLimitError, type TodoistTask } from './todoistModel';
import { fetchTodoistSync, mapTodoistSync, treeLinks } from './todoistSync';

const NOW = new Date(2026, 2, 11, 14, 30);

interface SeenRequest {
  method: string;
  url: string;
  headers: IncomingMessage['headers'];
  body: string;
}

/** A stand-in for Todoist's API on 127.0.0.1 that answers every request with `answer`. */
async function fakeTodoist(answer: (response: ServerResponse, request: IncomingMessage) => void) {
  const seen: SeenRequest[] = [];
  const server: Server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk: Buffer) => (body += chunk.toString('utf8')));
    request.on('end', () => {
      seen.push({ method: request.method ?? '', url: request.url ?? '', headers: request.headers, body });
      answer(response, request);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  servers.push(server);
  return { origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, seen };
}

const servers: Server[] = [];
afterEach(async () => {
  await Promise.all(
    servers.splice(0).map((server) => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    }),
  );
});

const json = (status: number, body: unknown) => (response: ServerResponse) => {
  response.writeHead(status, { 'content-type': 'application/json' });
  response.end(JSON.stringify(body));
};

async function reasonOf(promise: Promise<unknown>): Promise<string> {
  const error = await promise.then(
    () => null,
    (caught: unknown) => caught,
  );
  expect(error).toBeInstanceOf(TodoistImportError);
  return (error as TodoistImportError).reason;
}

describe('fetchTodoistSync', () => {
  it('asks for a full read with the trimmed token and nothing else of the page', async () => {
    const todoist = await fakeTodoist(json(200, { projects: [], sync_token: 'next' }));
    const answer = await fetchTodoistSync('  0123abcd \n', { origin: todoist.origin });
    expect(answer).toEqual({ projects: [], sync_token: 'next' });
    expect(todoist.seen).toHaveLength(1);
    const [request] = todoist.seen as [SeenRequest];
    expect(request).toMatchObject({ method: 'POST', url: '/api/v1/sync' });
    expect(request.headers.authorization).toBe('Bearer 0123abcd');
    expect(request.headers['content-type']).toBe('application/x-www-form-urlencoded');
    expect(request.body).toBe(
      'sync_token=*&resource_types=' +
        encodeURIComponent('["projects","sections","items","notes"]').replace(/%2C/g, '%2C'),
    );
    expect(new URLSearchParams(request.body).get('resource_types')).toBe(
      '["projects","sections","items","notes"]',
    );
    expect(request.headers.cookie).toBeUndefined();
    expect(Object.keys(request.headers).filter((name) => /session|csrf/i.test(name))).toEqual([]);
  });

  it.each<[string, (response: ServerResponse) => void, string]>([
    ['401', json(401, { error: 'Unauthorized' }), 'token'],
    ['403', json(403, { error: 'Forbidden' }), 'token'],
    ['500', json(500, { error: 'Internal' }), 'todoist'],
    ['429', json(429, { error: 'Too many requests' }), 'todoist'],
    [
      'an HTML page with 200',
      (response) => {
        response.writeHead(200, { 'content-type': 'text/html' });
        response.end('<html><body>Maintenance</body></html>');
      },
      'todoist',
    ],
    ['a dropped connection', (response) => response.socket?.destroy(), 'network'],
  ])('answers %s as the reason "%s"', async (_case, answer, reason) => {
    const todoist = await fakeTodoist(answer);
    expect(await reasonOf(fetchTodoistSync('token', { origin: todoist.origin }))).toBe(reason);
  });

  it('counts a refused connection as the network', async () => {
    const todoist = await fakeTodoist(json(200, {}));
    await new Promise((resolve) => (servers.pop() as Server).close(resolve));
    expect(await reasonOf(fetchTodoistSync('token', { origin: todoist.origin }))).toBe('network');
  });

  it('follows no redirect, so the token never reaches another origin', async () => {
    const elsewhere = await fakeTodoist(json(200, {}));
    const todoist = await fakeTodoist((response) => {
      response.writeHead(307, { location: `${elsewhere.origin}/steal` });
      response.end();
    });
    expect(await reasonOf(fetchTodoistSync('secret', { origin: todoist.origin }))).toBe('network');
    expect(elsewhere.seen).toEqual([]);
  });
});

type Row = Record<string, unknown>;
const project = (id: string, name: string, more: Row = {}): Row => ({ id, name, child_order: 0, ...more });
const item = (id: string, content: string, projectId: string, more: Row = {}): Row => ({
  id,
  content,
  project_id: projectId,
  child_order: 0,
  ...more,
});

/** The titles of a task tree, children in brackets. */
function shape(tasks: readonly TodoistTask[]): unknown[] {
  return tasks.map((task) => (task.children.length > 0 ? [task.title, shape(task.children)] : task.title));
}

describe('mapTodoistSync', () => {
  it('maps an account: active projects as a tree, sections in order, tasks with their comments', () => {
    const groups = mapTodoistSync(
      {
        projects: [
          project('w', ' Work ', { child_order: 1 }),
          project('w2', 'Clients', { parent_id: 'w' }),
          project('old', 'Old', { is_archived: true }),
          project('gone', 'Gone', { is_deleted: true }),
          project('in', 'Inbox', { inbox_project: true, child_order: 5 }),
          project('in2', 'Under the Inbox', { parent_id: 'in' }),
          project('empty', '', { child_order: 2 }),
          project('shell', 'Only a parent', { child_order: 3 }),
          project('shell2', 'Has a task', { parent_id: 'shell' }),
        ],
        sections: [
          { id: 's2', project_id: 'w', name: 'Later', section_order: 2 },
          { id: 's1', project_id: 'w', name: ' Now ', section_order: 1 },
          { id: 's3', project_id: 'w', name: 'Archived', is_archived: true },
          { id: 's4', project_id: 'old', name: 'In an archived project' },
        ],
        items: [
          item('a', 'Draft   the plan', 'w', {
            section_id: 's1',
            child_order: 2,
            priority: 4,
            labels: ['work', ''],
          }),
          item('b', 'Outline', 'w', { section_id: 's1', child_order: 1, description: ' First pass ' }),
          item('c', 'Sub-step', 'w', { parent_id: 'a', priority: 3 }),
          item('d', 'Done already', 'w', { checked: true }),
          item('e', 'Deleted', 'w', { is_deleted: true }),
          item('f', 'In the archived section', 'w', { section_id: 's3' }),
          item('g', 'In an archived project', 'old'),
          item('h', 'Buy milk', 'in', { priority: 2, due: { date: '2026-03-12', string: 'tomorrow' } }),
          item('i', 'Loose', 'w', { priority: 1 }),
          item('j', 'Client call', 'w2', { due: { date: 'soon', string: 'when they answer' } }),
          item('k', 'Under the Inbox', 'in2'),
          item('l', 'Nested task', 'shell2'),
        ],
        notes: [
          { item_id: 'a', content: ' Ask Ann ' },
          { item_id: 'a', content: '  ' },
          { item_id: 'a', content: 'Removed', is_deleted: true },
          { item_id: 'a', content: 'Then Bob' },
          { content: 'No item' },
        ],
      },
      NOW,
    );
    expect(groups.map((group) => [group.name, group.inbox, group.key, group.parentKey])).toEqual([
      ['Inbox', true, 'in', undefined],
      ['Work', false, 'w', undefined],
      ['Clients', false, 'w2', 'w'],
      ['Only a parent', false, 'shell', undefined],
      ['Has a task', false, 'shell2', 'shell'],
      // Walked after the Inbox, which comes last in Todoist's order; never a subproject of it.
      ['Under the Inbox', false, 'in2', undefined],
    ]);
    const work = groups[1];
    expect(shape(work?.tasks ?? [])).toEqual(['Loose']);
    expect(work?.sections.map((section) => [section.name, shape(section.tasks)])).toEqual([
      ['Now', ['Outline', ['Draft the plan', ['Sub-step']]]],
      ['Later', []],
    ]);
    const draft = work?.sections[0]?.tasks[1];
    expect(draft).toMatchObject({ notes: ['Ask Ann', 'Then Bob'], tags: ['work'], priority: 'urgent' });
    expect(draft?.children[0]?.priority).toBe('high');
    expect(work?.sections[0]?.tasks[0]?.notes).toEqual(['First pass']);
    expect(work?.tasks[0]?.priority).toBeUndefined();
    expect(groups[0]?.tasks).toEqual([
      {
        title: 'Buy milk',
        notes: [],
        tags: [],
        children: [],
        priority: 'normal',
        scheduledFor: '2026-03-12',
      },
    ]);
    expect(groups[2]?.tasks[0]?.notes).toEqual(['Todoist: when they answer']);
  });

  it('keeps every task of a parent cycle, each once', () => {
    const groups = mapTodoistSync(
      {
        projects: [
          project('p', 'P'),
          project('q', 'Q', { parent_id: 'r' }),
          project('r', 'R', { parent_id: 'q' }),
        ],
        items: [
          item('a', 'A', 'p', { parent_id: 'b' }),
          item('b', 'B', 'p', { parent_id: 'a' }),
          item('c', 'C', 'p', { parent_id: 'c' }),
          item('x', 'X', 'q'),
          item('y', 'Y', 'r'),
        ],
      },
      NOW,
    );
    const titles = (tasks: readonly TodoistTask[]): string[] =>
      tasks.flatMap((task) => [task.title, ...titles(task.children)]);
    expect(titles(groups[0]?.tasks ?? []).sort()).toEqual(['A', 'B', 'C']);
    expect(groups.map((group) => group.name).sort()).toEqual(['P', 'Q', 'R']);
  });

  it('hangs tasks deeper than the allowed depth under their deepest allowed ancestor', () => {
    const chain = Array.from({ length: 6 }, (_, i) =>
      item(`t${i}`, `T${i}`, 'p', i > 0 ? { parent_id: `t${i - 1}` } : {}),
    );
    const [group] = mapTodoistSync({ projects: [project('p', 'P')], items: chain }, NOW, {
      ...TODOIST_LIMITS,
      depth: 3,
    });
    expect(shape(group?.tasks ?? [])).toEqual([['T0', [['T1', ['T2', 'T3', 'T4', 'T5']]]]]);
  });

  it('reads an empty account as no groups', () => {
    expect(mapTodoistSync({ projects: [project('in', 'Inbox', { inbox_project: true })] }, NOW)).toEqual([]);
    expect(mapTodoistSync({}, NOW)).toEqual([]);
  });

  it.each<[string, unknown]>([
    ['an answer that is no object', '<html>'],
    ['a list that is no list', { projects: { id: 'p' } }],
    ['a project without an id', { projects: [{ name: 'P' }] }],
    ['an item without content', { projects: [project('p', 'P')], items: [{ id: 'a', project_id: 'p' }] }],
  ])('fails on %s', (_case, answer) => {
    expect(() => mapTodoistSync(answer, NOW)).toThrow(TodoistImportError);
  });

  it('stops over the task cap', () => {
    const items = Array.from({ length: 4 }, (_, i) => item(`t${i}`, `T${i}`, 'p'));
    expect(() =>
      mapTodoistSync({ projects: [project('p', 'P')], items }, NOW, { ...TODOIST_LIMITS, tasks: 3 }),
    ).toThrow(TodoistLimitError);
  });
});

describe('treeLinks', () => {
  it('walks a chain of a hundred thousand links without running out of stack', () => {
    const links = new Map(Array.from({ length: 100_000 }, (_, i) => [`n${i + 1}`, `n${i}`] as const));
    const tree = treeLinks(links, 32);
    expect(tree.get('n5')).toBe('n4');
    expect(tree.get('n100000')).toBe('n30');
  });
});
