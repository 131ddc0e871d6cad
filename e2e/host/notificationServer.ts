// The test's own desktop notification server (notificationServer.py) on the session bus the
// program uses: it records what the program shows and clicks a notification on request.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { waitFor } from './driver';

export interface ShownNotification {
  id: number;
  app: string;
  summary: string;
  body: string;
  actions: string[];
}

export interface NotificationServer {
  /** The notifications shown so far, oldest first. */
  shown(): readonly ShownNotification[];
  /** Emits ActionInvoked for the notification: "default" is a click on it. */
  invoke(id: number, action?: string): Promise<void>;
  stop(): Promise<void>;
}

// Debian's interpreter, which has the GObject bindings (python3-gi), whatever python3 is first on
// the PATH.
const PYTHON = '/usr/bin/python3';

export async function startNotificationServer(): Promise<NotificationServer> {
  const child = spawn(PYTHON, [join(__dirname, 'notificationServer.py')], { stdio: ['pipe', 'pipe', 'pipe'] });
  const shown: ShownNotification[] = [];
  const invoked = new Set<number>();
  let ready = false;
  let failure = '';
  child.stderr.on('data', (chunk: Buffer) => (failure += chunk.toString()));
  child.once('exit', (code) => (failure ||= `the notification server ended with ${code}`));
  createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line) as Partial<ShownNotification> & {
      ready?: boolean;
      invoked?: number;
      error?: string;
    };
    if (message.ready) ready = true;
    else if (message.error) failure = message.error;
    else if (message.invoked !== undefined) invoked.add(message.invoked);
    else if (message.summary !== undefined) shown.push(message as ShownNotification);
  });
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.stdin.end();
    await ended;
  };
  const alive = (what: string) => () => {
    if (failure) throw new Error(`${what}: ${failure}`);
  };
  try {
    await waitFor('the notification server on the bus', async () => {
      alive('the notification server did not start')();
      return ready;
    });
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }
  return {
    shown: () => shown,
    async invoke(id, action = 'default') {
      alive('the notification server is gone')();
      child.stdin.write(`invoke ${id} ${action}\n`);
      await waitFor('the click sent', async () => invoked.has(id));
    },
    stop,
  };
}
