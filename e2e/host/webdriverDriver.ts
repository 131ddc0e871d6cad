// The flows' driver over the real program window: WebKitGTK's own WebDriver server
// (WebKitWebDriver) starts the end-to-end program with --automation, in a home and data folders
// of the test's own, and webdriverio drives its web view.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Key, remote } from 'webdriverio';
import { waitFor, type FlowDriver } from './driver';
import { asyncCall, startUpAndGo } from './pageScripts';

export interface HostOptions {
  /** The program WebKitWebDriver starts. */
  binary: string;
  /** Where screenshots go. */
  artifacts: string;
  /** Window size; the host's own default when left out. */
  size?: { width: number; height: number };
}

/** The folders one flow's program keeps its data in: a fresh home with its XDG folders. */
export function freshFolders(): Record<string, string> {
  const base = mkdtempSync(join(tmpdir(), 'quoma-flow-'));
  const folders: Record<string, string> = {
    HOME: join(base, 'home'),
    XDG_DATA_HOME: join(base, 'data'),
    XDG_CONFIG_HOME: join(base, 'config'),
    XDG_STATE_HOME: join(base, 'state'),
    XDG_CACHE_HOME: join(base, 'cache'),
    XDG_RUNTIME_DIR: join(base, 'runtime'),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true, mode: 0o700 });
  return folders;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

async function portAnswers(port: number): Promise<boolean> {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/status`);
    return response.ok;
  } catch {
    return false;
  }
}

/** The program a WebDriver server started: its one child process. */
function programOf(server: ChildProcess): number | null {
  const found = spawnSync('pgrep', ['-P', String(server.pid)], { encoding: 'utf8' });
  const pid = Number(found.stdout.trim().split('\n')[0]);
  return Number.isInteger(pid) && pid > 0 ? pid : null;
}

function running(pid: number | null): boolean {
  if (pid === null) return false;
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/**
 * Gives the program's window the keyboard focus, as a desktop's window manager gives it to the
 * window a person works in. Xvfb runs no window manager: the focus follows the pointer, which
 * stays where the display put it, so a window that does not lie under it (one made narrow, say)
 * has no focus and its page draws no focus ring, although the driver's keys still reach it.
 */
function focusWindow(program: number): void {
  const found = spawnSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(program)], {
    encoding: 'utf8',
    timeout: 15_000,
  });
  const window = found.stdout.trim().split('\n')[0];
  if (found.status !== 0 || !window) throw new Error(`no window of the program ${program}: ${found.stderr}`);
  const focused = spawnSync('xdotool', ['windowfocus', '--sync', window], {
    encoding: 'utf8',
    timeout: 15_000,
  });
  if (focused.status !== 0) throw new Error(`xdotool could not focus the window: ${focused.stderr}`);
}

/** The program's visible windows, as xdotool names them. */
function windowsOf(program: number): string[] {
  const found = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(program)], {
    encoding: 'utf8',
    timeout: 15_000,
  });
  return found.stdout.trim().split('\n').filter(Boolean);
}

/** Runs xdotool with the arguments; raises with its output when it fails. */
function xdotool(...args: string[]): void {
  const done = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 30_000 });
  if (done.status !== 0) throw new Error(`xdotool ${args[0]} failed: ${done.stderr}`);
}

/** The last program a driver started here: the next one starts only once it is gone. */
let lastProgram: number | null = null;
/** The WebDriver servers started here and not ended yet. */
const liveServers = new Set<ChildProcess>();

async function endServer(server: ChildProcess): Promise<void> {
  if (server.exitCode === null && server.signalCode === null) {
    const ended = new Promise((resolve) => server.once('exit', resolve));
    server.kill('SIGTERM');
    await ended;
  }
  liveServers.delete(server);
}

/**
 * Ends every WebDriver server still running, with its program: a flow that ran out of time never
 * reached its own close. Waits until the last program is gone.
 */
export async function endLeftPrograms(): Promise<void> {
  for (const server of [...liveServers]) await endServer(server);
  await waitFor('the program to end', async () => !running(lastProgram));
}

const MODIFIERS: Record<string, string> = {
  Control: Key.Ctrl,
  Shift: Key.Shift,
  Alt: Key.Alt,
  Meta: Key.Command,
};
const NAMED_KEYS: Record<string, string> = {
  Enter: Key.Enter,
  Escape: Key.Escape,
  Delete: Key.Delete,
  Backspace: Key.Backspace,
  Tab: Key.Tab,
  Space: Key.Space,
  ArrowUp: Key.ArrowUp,
  ArrowDown: Key.ArrowDown,
  ArrowLeft: Key.ArrowLeft,
  ArrowRight: Key.ArrowRight,
};

/** A key in Playwright's notation ("Control+z") as WebDriver key values. */
export function webdriverKeys(key: string): string[] {
  const parts = key.split('+');
  const main = parts.pop()!;
  return [...parts.map((part) => MODIFIERS[part] ?? part), NAMED_KEYS[main] ?? main];
}

export interface HostDriver extends FlowDriver {
  /** Ends the session and the WebDriver server; waits until the program is gone. */
  close(): Promise<void>;
  /** The environment the program runs with (its home and XDG folders). */
  readonly environment: Record<string, string>;
}

export async function hostDriver(options: HostOptions, folders = freshFolders()): Promise<HostDriver> {
  const environment = { ...process.env, ...folders } as Record<string, string>;
  let server: ChildProcess | null = null;
  let browser: WebdriverIO.Browser | null = null;
  /** The program of the running session. */
  let program: number | null = null;

  const start = async () => {
    await waitFor('the previous program to end', async () => !running(lastProgram));
    // A port found free can be taken by another process before the server binds it, which then
    // ends at once: start it again on another port.
    let port = 0;
    for (let attempt = 1; ; attempt += 1) {
      const candidate = await freePort();
      const started = spawn('WebKitWebDriver', [`--port=${candidate}`], {
        env: environment,
        stdio: 'ignore',
      });
      server = started;
      liveServers.add(started);
      const answered = await waitFor(
        'WebKitWebDriver',
        async () => ((await portAnswers(candidate)) ? 'answers' : started.exitCode !== null && 'ended'),
        60_000,
      );
      port = candidate;
      if (answered === 'answers') break;
      liveServers.delete(started);
      if (attempt === 3) throw new Error('WebKitWebDriver ended before it answered, three times');
    }
    browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: 'warn',
      capabilities: {
        'webkitgtk:browserOptions': { binary: options.binary, args: ['--automation'] },
      } as WebdriverIO.Capabilities,
    });
    program = programOf(server);
    lastProgram = program;
    if (options.size) await browser.setWindowSize(options.size.width, options.size.height);
    if (program !== null) focusWindow(program);
  };
  const stop = async () => {
    if (browser) await browser.deleteSession().catch(() => undefined);
    browser = null;
    if (server) await endServer(server);
    server = null;
    await waitFor('the program to end', async () => !running(lastProgram));
  };
  const session = () => {
    if (!browser) throw new Error('no WebDriver session');
    return browser;
  };
  const run = async <T>(body: string, ...args: unknown[]): Promise<T> => {
    const outcome = (await session().executeAsync(
      `const done = arguments[arguments.length - 1];
       ${asyncCall(body, args)}.then((value) => done({ value }), (error) => done({ error: String(error) }));`,
    )) as { value?: T; error?: string };
    if (outcome.error !== undefined) throw new Error(outcome.error);
    return outcome.value as T;
  };

  /**
   * The element the page script `body` answers, asked again while it answers none: a row just
   * seeded or a button a store's change brings is drawn a moment after the step that caused it.
   */
  const pageElement = async (body: string, args: unknown[], what: string) => {
    const reference = await waitFor(what, () =>
      session().executeAsync(
        `const done = arguments[arguments.length - 1];
         ${asyncCall(body, args)}.then(done, () => done(null));`,
      ),
    );
    return session().$(reference as unknown as WebdriverIO.Element);
  };

  await start();
  return {
    road: 'host',
    environment: folders,
    async open(path = '/') {
      await run(startUpAndGo(path));
    },
    async restart(whileClosed) {
      await stop();
      await whileClosed?.();
      await start();
      await run(startUpAndGo('/'));
    },
    run,
    async click(body, ...args) {
      // A row drawn anew between the page's answer and the click leaves a stale reference: ask again.
      for (let attempt = 1; ; attempt += 1) {
        const element = await pageElement(body, args, 'the element to click');
        try {
          await element.click();
          return;
        } catch (error) {
          if (attempt === 3 || !String(error).includes('stale element')) throw error;
        }
      }
    },
    async chooseFiles(paths, body, ...args) {
      const input = await pageElement(body, args, 'the file input');
      // Element Send Keys on a file input hands the engine's file chooser these paths, one a line.
      await input.addValue(paths.join('\n'));
    },
    async saveFile(path, trigger) {
      if (program === null) throw new Error('no program to answer the save dialog of');
      const owner = program;
      const before = new Set(windowsOf(owner));
      await trigger();
      // The file chooser is a window of the program's own; its name field takes a whole path.
      const chooser = await waitFor('the save dialog', async () =>
        windowsOf(owner).find((window) => !before.has(window)),
      );
      // Keys through the display's own input (XTEST) to the focused chooser: a toolkit may drop
      // keys sent to a window as events.
      xdotool('windowfocus', '--sync', chooser);
      xdotool('key', '--clearmodifiers', 'ctrl+a');
      xdotool('type', '--delay', '20', path);
      xdotool('key', 'Return');
      await waitFor('the save dialog to close', async () => !windowsOf(owner).includes(chooser));
      focusWindow(owner);
    },
    async type(text) {
      // Element Send Keys to the focused element: WebKit's key actions lose spaces and the
      // second of two equal characters in a row.
      const focused = (await session().execute(
        'return document.activeElement;',
      )) as unknown as WebdriverIO.Element;
      await session().$(focused).addValue(text);
    },
    async press(key) {
      await session().keys(webdriverKeys(key));
    },
    async openLink(link) {
      const second = spawnSync(options.binary, [link], {
        env: environment,
        encoding: 'utf8',
        timeout: 30_000,
      });
      if (second.status !== 0) {
        throw new Error(`the second start ended with ${second.status}: ${second.stderr}`);
      }
    },
    async drag(from, to) {
      const at = (point: { x: number; y: number }, duration = 0) => ({
        x: Math.round(point.x),
        y: Math.round(point.y),
        origin: 'viewport' as const,
        duration,
      });
      await session()
        .action('pointer', { parameters: { pointerType: 'mouse' } })
        .move(at(from))
        .down({ button: 0 })
        .move(at({ x: from.x, y: from.y + 8 }, 100))
        .move(at({ x: to.x, y: to.y + 2 }, 300))
        .move(at(to, 100))
        .up({ button: 0 })
        .perform();
    },
    url: () => session().getUrl(),
    async resize(width, height) {
      await session().setWindowSize(width, height);
      if (program !== null) focusWindow(program);
      await waitFor('the page to have the keyboard focus', () => run<boolean>(`return document.hasFocus();`));
      // The page learns its new size a moment after the window's.
      return waitFor('the page at the new size', async () => {
        const inner = await run<{ width: number; height: number }>(
          `return { width: innerWidth, height: innerHeight };`,
        );
        return Math.abs(inner.width - width) <= 40 && Math.abs(inner.height - height) <= 80 ? inner : null;
      });
    },
    async screenshot(name) {
      mkdirSync(options.artifacts, { recursive: true });
      const file = join(options.artifacts, `${name}-host.png`);
      // The window's picture is its last painted frame: let the page paint what it holds now.
      await run(
        `await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))); return null;`,
      );
      writeFileSync(file, Buffer.from(await session().takeScreenshot(), 'base64'));
      return file;
    },
    close: stop,
  };
}
