/**
 * Starts the project's own account and sync service for tests: an in-memory database, test
 * control on, ports chosen by the system. Node only. A missing binary is an error, never a skip.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { afterAll, beforeAll } from 'vitest';

const START_DEADLINE_MS = 15_000;
const STOP_DEADLINE_MS = 5_000;

export function serviceBinary(): string {
  const buildDir = process.env.QUOMA_BUILD_DIR ?? fileURLToPath(new URL('../../../build', import.meta.url));
  return `${buildDir}/bin/quoma-service`;
}

export interface LocalServiceOptions {
  /** Further command-line options. */
  args?: string[];
  /**
   * Keep the service's sign-in limits (lock-outs, code request limits). Off by default: every suite
   * signs in from 127.0.0.1 many times over; only the tests of the limits want them.
   */
  signInLimits?: boolean;
}

export interface TestSession {
  userId: string;
  workspaceId: string;
  token: string;
  expiresAt: string;
  csrfToken: string;
}

export interface FaultRule {
  method: string;
  path: string;
  count?: number;
  status?: number;
  hangMs?: number;
  drop?: boolean;
}

export interface LocalService {
  readonly url: string;
  readonly objectsUrl: string;
  /** The codes mailed to the address, oldest first. */
  mailCodes(email: string): Promise<string[]>;
  createUser(email: string, displayName?: string): Promise<{ userId: string; workspaceId: string }>;
  mintSession(email: string, kind?: 'native' | 'cookie'): Promise<TestSession>;
  setClockOffset(offsetMs: number): Promise<void>;
  rotateCsrf(email: string): Promise<void>;
  setMinimumBuild(build: string): Promise<void>;
  addFault(rule: FaultRule): Promise<void>;
  seed(workspaceId: string, changes: unknown[]): Promise<{ applied: number; cursor: number }>;
  feed(
    workspaceId: string,
  ): Promise<{ epoch: unknown; rows: Array<{ table: string; id: string; data: unknown }> }>;
  /** Usage events the signed-in endpoint stored for the address. */
  usage(email: string): Promise<Array<Record<string, unknown>>>;
  /** Events the anonymous events endpoint stored. */
  events(): Promise<Array<Record<string, unknown>>>;
  control<T>(method: 'GET' | 'POST', path: string, body?: Record<string, unknown>): Promise<T>;
  stop(): Promise<void>;
}

function waitForListening(child: ChildProcess): Promise<{ url: string; objectsUrl: string }> {
  return new Promise((resolve, reject) => {
    let errors = '';
    child.stderr?.on('data', (chunk: Buffer) => (errors += chunk.toString()));
    const lines = createInterface({ input: child.stdout! });
    const timer = setTimeout(() => {
      reject(new Error(`quoma-service did not start within ${START_DEADLINE_MS} ms: ${errors}`));
    }, START_DEADLINE_MS);
    lines.on('line', (line) => {
      const match = /^LISTENING (\S+) (\S+)$/.exec(line);
      if (!match) return;
      clearTimeout(timer);
      resolve({ url: match[1] as string, objectsUrl: match[2] as string });
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`quoma-service exited with ${code}: ${errors}`));
    });
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

/** Calls the test control endpoints of the service at `url` (an instance or the balancer). */
export function testControl(url: string) {
  const origin = new URL(url).origin;
  return async function control<T>(
    method: 'GET' | 'POST',
    path: string,
    body?: Record<string, unknown>,
  ): Promise<T> {
    let address = origin + path;
    let init: RequestInit = { method };
    if (method === 'GET' && body) address += '?' + new URLSearchParams(body as Record<string, string>);
    else if (body)
      init = { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
    const response = await fetch(address, init);
    if (!response.ok)
      throw new Error(`test control ${method} ${path}: ${response.status} ${await response.text()}`);
    return (await response.json()) as T;
  };
}

export async function startLocalService(options: LocalServiceOptions = {}): Promise<LocalService> {
  const binary = serviceBinary();
  if (!existsSync(binary)) {
    throw new Error(
      `quoma-service is missing at ${binary}: build it with "cmake --build build --target quoma-service"`,
    );
  }
  const args = ['--port', '0', '--objects-port', '0', '--db', ':memory:', '--test-control', '--print-otp'];
  if (options.signInLimits !== true) args.push('--no-sign-in-limits');
  args.push(...(options.args ?? []));
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const { url, objectsUrl } = await waitForListening(child).catch((error: unknown) => {
    child.kill('SIGKILL');
    throw error;
  });
  const control = testControl(url);

  return {
    url,
    objectsUrl,
    control,
    mailCodes: async (email) =>
      (await control<{ messages: Array<{ code: string }> }>('GET', '/__test/mail', { email })).messages.map(
        (message) => message.code,
      ),
    createUser: (email, displayName) =>
      control('POST', '/__test/users', displayName === undefined ? { email } : { email, displayName }),
    mintSession: (email, kind = 'native') => control('POST', '/__test/sessions', { email, kind }),
    setClockOffset: async (offsetMs) => void (await control('POST', '/__test/clock', { offsetMs })),
    rotateCsrf: async (email) => void (await control('POST', '/__test/csrf/rotate', { email })),
    setMinimumBuild: async (build) => void (await control('POST', '/__test/min-build', { build })),
    addFault: async (rule) => void (await control('POST', '/__test/faults', { ...rule })),
    seed: (workspaceId, changes) => control('POST', '/__test/seed', { workspaceId, changes }),
    feed: (workspaceId) => control('GET', '/__test/feed', { workspaceId }),
    usage: async (email) =>
      (await control<{ events: Array<Record<string, unknown>> }>('GET', '/__test/usage', { email })).events,
    events: async () =>
      (await control<{ events: Array<Record<string, unknown>> }>('GET', '/__test/events')).events,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
      process.kill(child.pid as number, 'SIGTERM');
      const deadline = setTimeout(() => child.kill('SIGKILL'), STOP_DEADLINE_MS);
      await exited;
      clearTimeout(deadline);
    },
  };
}

/** One service for the test file, started before its tests and stopped after them. */
export function useLocalService(options: LocalServiceOptions = {}): LocalService {
  let service: LocalService | null = null;
  beforeAll(async () => {
    service = await startLocalService(options);
  });
  afterAll(async () => {
    await service?.stop();
  });
  return new Proxy({} as LocalService, {
    get(_target, name) {
      if (service === null) throw new Error('the local service is not running');
      return Reflect.get(service, name);
    },
  });
}
