// The local account and sync service for the flows that sign in, and the signed-in end-to-end
// client served beside it. The service runs over HTTPS with the loopback certificate of
// scripts/dev-certs.sh, on the port the signed-in client was built with (QUOMA_E2E_SYNC_PORT, which
// e2e/run.sh picks, else that of e2e/sync-service.json), an in-memory database, test control on,
// sign-in limits off, and prints the sign-in codes it mails; the codes are read from that output.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import type { TestInfo } from '@playwright/test';

const root = join(__dirname, '..', '..');
const certs = join(root, '.quoma-dev', 'certs');
const START_DEADLINE_MS = 30_000;
const STOP_DEADLINE_MS = 5_000;

/** The port the signed-in end-to-end client talks to. */
export const SYNC_SERVICE_PORT: number = syncServicePort(process.env.QUOMA_E2E_SYNC_PORT);

function syncServicePort(given: string | undefined): number {
  if (given === undefined || given === '')
    return JSON.parse(readFileSync(join(root, 'e2e', 'sync-service.json'), 'utf8')).port;
  const port = Number(given);
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error(`QUOMA_E2E_SYNC_PORT is no port: ${given}`);
  return port;
}

/** The loopback certificates' own authority, which signed the service's certificate. */
export const loopbackCa = (): Buffer => readFileSync(join(certs, 'ca.pem'));

const PORT_WAIT_POLL_MS = 250;

/**
 * Holds the client's port for one flow that signs in, and answers its release. The flows of the
 * two roads run at the same time and take turns: each waits here while the other holds the port,
 * and its test gets the time it waited on top of its own. A hold whose process has ended is taken
 * over.
 */
export async function holdSyncPort(testInfo: TestInfo): Promise<() => void> {
  const lock = join(root, 'build', `e2e-sync-port-${SYNC_SERVICE_PORT}.lock`);
  const started = Date.now();
  mkdirSync(join(root, 'build'), { recursive: true });
  for (;;) {
    try {
      mkdirSync(lock);
      writeFileSync(join(lock, 'pid'), String(process.pid));
      testInfo.setTimeout(testInfo.timeout + (Date.now() - started));
      return () => rmSync(lock, { recursive: true, force: true });
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EEXIST') throw error;
    }
    if (!holderAlive(lock)) {
      rmSync(lock, { recursive: true, force: true });
      continue;
    }
    await new Promise((resolve) => setTimeout(resolve, PORT_WAIT_POLL_MS));
  }
}

function holderAlive(lock: string): boolean {
  let pid: number;
  try {
    pid = Number(readFileSync(join(lock, 'pid'), 'utf8'));
  } catch {
    // Made a moment ago, its pid not written yet.
    return true;
  }
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return (error as NodeJS.ErrnoException).code === 'EPERM';
  }
}
export const SYNC_API_ORIGIN = `https://127.0.0.1:${SYNC_SERVICE_PORT}`;
export const SYNC_CLIENT_DIR = join(root, 'build', 'e2e-sync-client');

export interface SyncService {
  /** The origin the pages call: that of the client's build. */
  readonly origin: string;
  /** The port the service itself listens on (the pages' port unless a relay stands before it). */
  readonly port: number;
  /** The sign-in codes the service printed for the address, oldest first. */
  codes(email: string): readonly string[];
  /** A test-control call (/__test/...); answers the JSON body. */
  control<T>(method: 'GET' | 'POST', path: string, body?: Record<string, unknown>): Promise<T>;
  /** The rows the service holds for the workspace, by table and id. */
  feed(workspaceId: string): Promise<Array<{ table: string; id: string; data: Record<string, unknown> }>>;
  stop(): Promise<void>;
}

/** Ends a child process: SIGTERM, then SIGKILL when it has not gone in time. */
async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  child.kill('SIGTERM');
  const deadline = setTimeout(() => child.kill('SIGKILL'), STOP_DEADLINE_MS);
  await exited;
  clearTimeout(deadline);
}

/** Starts `command` and answers the first capture of `ready` on its output; fails with its errors. */
function startChild(
  what: string,
  command: string,
  args: string[],
  ready: RegExp,
  onLine: (line: string) => void = () => undefined,
): Promise<{ child: ChildProcess; match: RegExpExecArray }> {
  const child = spawn(command, args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, VITE_CONFIG_NATIVE_IGNORE_WARNING: 'true' },
  });
  let errors = '';
  child.stderr!.on('data', (chunk: Buffer) => (errors += chunk.toString()));
  return new Promise((resolve, reject) => {
    const fail = (why: string) => {
      clearTimeout(timer);
      child.kill('SIGKILL');
      reject(new Error(`${what} ${why}: ${errors.trim()}`));
    };
    const timer = setTimeout(() => fail(`did not start within ${START_DEADLINE_MS} ms`), START_DEADLINE_MS);
    createInterface({ input: child.stdout! }).on('line', (line) => {
      onLine(line);
      const match = ready.exec(line);
      if (match === null) return;
      clearTimeout(timer);
      resolve({ child, match });
    });
    child.once('exit', (code) => fail(`ended with ${code}`));
    child.once('error', (error) => fail(String(error)));
  });
}

/**
 * Starts the service for pages of `pageOrigin` (and the program's own origin, which it always
 * admits) on `port`: the client's port, or 0 for a free one behind a relay on the client's port.
 * It refuses to start when its port is taken (a developer's service left running there, say):
 * nothing else may answer the client's calls.
 */
export async function startSyncService(pageOrigin: string, port = SYNC_SERVICE_PORT): Promise<SyncService> {
  const binary = join(process.env.QUOMA_BUILD_DIR ?? join(root, 'build'), 'bin', 'quoma-service');
  if (!existsSync(binary))
    throw new Error(`quoma-service is missing at ${binary}: build it first (bash scripts/setup.sh)`);
  if (!existsSync(join(certs, 'server.pem')))
    throw new Error('no loopback certificate: run bash scripts/dev-certs.sh');
  const codes = new Map<string, string[]>();
  const { child, match } = await startChild(
    `quoma-service on port ${port} (is the port taken?)`,
    binary,
    [
      ...['--port', String(port), '--objects-port', '0', '--db', ':memory:'],
      ...['--tls-cert', join(certs, 'server.pem'), '--tls-key', join(certs, 'server.key')],
      ...['--allow-origin', pageOrigin, '--test-control', '--print-otp', '--no-sign-in-limits'],
    ],
    /^LISTENING (\S+) /,
    (line) => {
      const otp = /^OTP (\S+) (\d+)$/.exec(line);
      if (otp) codes.set(otp[1]!, [...(codes.get(otp[1]!) ?? []), otp[2]!]);
    },
  );
  const serviceOrigin = new URL(match[1]!).origin;
  const ca = loopbackCa();
  const control = <T>(method: 'GET' | 'POST', path: string, body?: Record<string, unknown>) =>
    new Promise<T>((resolve, reject) => {
      const query = method === 'GET' && body ? '?' + new URLSearchParams(body as Record<string, string>) : '';
      const payload = method === 'POST' && body ? JSON.stringify(body) : undefined;
      const call = request(
        serviceOrigin + path + query,
        {
          method,
          ca,
          headers: payload ? { 'Content-Type': 'application/json' } : {},
        },
        (response) => {
          let text = '';
          response.on('data', (chunk: Buffer) => (text += chunk.toString()));
          response.on('end', () => {
            if (response.statusCode === 200) resolve(JSON.parse(text) as T);
            else reject(new Error(`test control ${method} ${path}: ${response.statusCode} ${text}`));
          });
        },
      );
      call.once('error', reject);
      call.end(payload);
    });
  return {
    origin: SYNC_API_ORIGIN,
    port: Number(new URL(serviceOrigin).port),
    codes: (email) => codes.get(email) ?? [],
    control,
    feed: async (workspaceId) =>
      (
        await control<{
          rows: Array<{
            table: string;
            id: string;
            data: Record<string, unknown>;
          }>;
        }>('GET', '/__test/feed', { workspaceId })
      ).rows,
    stop: () => stopChild(child),
  };
}

export interface SyncClientServer {
  /** The origin the signed-in client is served from. */
  readonly origin: string;
  stop(): Promise<void>;
}

/** Serves the signed-in end-to-end client over HTTPS on a free port (e2e/support/syncPreview.mjs). */
export async function serveSyncClient(): Promise<SyncClientServer> {
  if (!existsSync(join(SYNC_CLIENT_DIR, 'index.html'))) {
    throw new Error(`the signed-in end-to-end client is not built in ${SYNC_CLIENT_DIR} (see e2e/README.md)`);
  }
  const { child, match } = await startChild(
    'the signed-in client preview',
    process.execPath,
    [join(root, 'e2e', 'support', 'syncPreview.mjs'), '0', SYNC_API_ORIGIN],
    /^PREVIEW (\S+)$/,
  );
  return { origin: match[1]!, stop: () => stopChild(child) };
}
