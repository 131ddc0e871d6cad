// Starts the project's own service for a test: an in-memory database, test control on, ports
// chosen by the system; and a signed-in user with a personal key, as the settings page makes one.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const START_DEADLINE_MS = 15_000;

function serviceBinary() {
  const buildDir = process.env.QUOMA_BUILD_DIR ?? fileURLToPath(new URL('../../../build', import.meta.url));
  return `${buildDir}/bin/quoma-service`;
}

export async function startService() {
  const binary = serviceBinary();
  if (!existsSync(binary)) throw new Error(`quoma-service is missing at ${binary}: build it first`);
  const child = spawn(
    binary,
    ['--port', '0', '--objects-port', '0', '--db', ':memory:', '--test-control', '--no-sign-in-limits'],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk.toString()));
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`the service did not start: ${errors}`)),
      START_DEADLINE_MS,
    );
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^LISTENING (\S+) /.exec(line);
      if (!match) return;
      clearTimeout(timer);
      resolve(match[1]);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the service exited with ${code}: ${errors}`));
    });
  });
  const origin = new URL(url).origin;

  async function json(path, init = {}) {
    const response = await fetch(url + path, init);
    const text = await response.text();
    if (!response.ok) throw new Error(`${init.method ?? 'GET'} ${path}: ${response.status} ${text}`);
    return JSON.parse(text);
  }

  return {
    url,
    origin,
    json,
    /** A user with a native session and a key of the given scopes in the personal workspace. */
    async userWithKey(email, scopes = ['quoma.tasks.read', 'quoma.tasks.write']) {
      const post = (path, body, headers = {}) =>
        json(path, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', ...headers },
          body: JSON.stringify(body),
        });
      await post('/__test/users', { email });
      const session = await post('/__test/sessions', { email, kind: 'native' });
      const auth = { Authorization: `QuomaSession ${session.token}` };
      const made = await post(
        '/auth/api-keys',
        { name: 'Assistant', scopes, expiresInDays: null },
        {
          ...auth,
          'x-csrf-token': session.csrfToken,
        },
      );
      return { session, auth, key: made.key };
    },
    /** The rows a device of the user pulls from the start of the feed, by id. */
    async pulledRows(auth) {
      const page = await json('/v1/sync/pull?since=0&epoch=0&protocol=2&build=b1', { headers: auth });
      return new Map(page.changes.map((change) => [change.id, change.data]));
    },
    async seed(workspaceId, changes) {
      await json('/__test/seed', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ workspaceId, changes }),
      });
    },
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

/** Reads a device's change stream and counts its "changed" events. */
export function openChangeStream(service, auth) {
  const controller = new AbortController();
  let text = '';
  const opened = fetch(`${service.url}/v1/sync/stream`, {
    headers: { ...auth, Accept: 'text/event-stream' },
    signal: controller.signal,
  }).then(async (response) => {
    const decoder = new TextDecoder();
    for await (const chunk of response.body) text += decoder.decode(chunk, { stream: true });
  });
  opened.catch(() => {});
  return {
    changedEvents: () => text.split('event: changed\n').length - 1,
    close: () => controller.abort(),
  };
}

/** Polls the condition until it holds, for at most twenty seconds. */
export async function waitUntil(condition, what) {
  const deadline = Date.now() + 20_000;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** One task row as a device writes it. */
export function taskRow(id, title, at = '2025-01-01T00:00:00.000Z') {
  const data = { id, type: 'task', title, inbox: true, state: 'todo', order: 'V', updatedAt: at };
  const times = Object.fromEntries(Object.keys(data).map((name) => [name, at]));
  return { table: 'items', id, data: { ...data, _fieldTimes: times }, updatedAt: at };
}
