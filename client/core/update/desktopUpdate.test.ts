import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createWebPlatform } from '../platform/web';
import type {
  AvailableUpdate,
  PlatformAdapter,
  UpdateCheckResult,
  UpdateInstallResult,
  UpdaterClient,
} from '../platform/types';
import {
  CHECK_PERIOD_MS,
  createDesktopUpdate,
  FIRST_CHECK_DELAY_MS,
  formatPercent,
  parseReleaseNotes,
  REMIND_LATER_MS,
  UPDATE_CHOICES_KEY,
  updateFailureKey,
  type KeyValueStorage,
} from './desktopUpdate';

/** An update whose installation the test drives step by step. */
interface ScriptedUpdate extends AvailableUpdate {
  installs: number;
  report(fraction: number | null): void;
  finish(result: UpdateInstallResult): void;
}

function scriptedUpdate(version: string, notes = '', date: string | null = null): ScriptedUpdate {
  let onProgress: (fraction: number | null) => void = () => undefined;
  let finish: (result: UpdateInstallResult) => void = () => undefined;
  const update: ScriptedUpdate = {
    version,
    notes,
    date,
    installs: 0,
    install(progress) {
      update.installs += 1;
      onProgress = progress;
      return new Promise((resolve) => (finish = resolve));
    },
    report: (fraction) => onProgress(fraction),
    finish: (result) => finish(result),
  };
  return update;
}

/** An update client answering queued results; the last one repeats. */
function scriptedUpdater() {
  const answers: UpdateCheckResult[] = [{ status: 'current' }];
  const gates: Array<() => void> = [];
  let held = false;
  const client: UpdaterClient & {
    calls: string[];
    answer(result: UpdateCheckResult): void;
    holdAnswers(): void;
    release(): void;
  } = {
    calls: [],
    async check({ locale }) {
      client.calls.push(locale);
      if (held) await new Promise<void>((resolve) => gates.push(resolve));
      return answers.length > 1 ? answers.shift()! : answers[0]!;
    },
    answer(result) {
      answers.splice(0, answers.length, result);
    },
    holdAnswers() {
      held = true;
    },
    release() {
      held = false;
      gates.splice(0).forEach((resolve) => resolve());
    },
  };
  return client;
}

function memoryStorage(
  initial: Record<string, string> = {},
): KeyValueStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  };
}

function platformWith(updater: UpdaterClient | null, appVersion = '1.0.4'): PlatformAdapter {
  const platform = createWebPlatform(appVersion, {});
  if (updater) {
    platform.capabilities.selfUpdate = true;
    platform.updater = updater;
  }
  return platform;
}

function setup(
  options: { updater?: UpdaterClient | null; storage?: KeyValueStorage; appVersion?: string } = {},
) {
  const updater = options.updater === undefined ? scriptedUpdater() : options.updater;
  const storage = options.storage ?? memoryStorage();
  const platform = platformWith(updater, options.appVersion);
  let offline = false;
  const controller = createDesktopUpdate({
    platform: () => platform,
    locale: () => 'ru',
    storage: () => storage,
    now: () => Date.now(),
    isOffline: () => offline,
  });
  return {
    controller,
    flow: controller.use(),
    storage,
    setOffline: (value: boolean) => (offline = value),
  };
}

const storedChoices = (storage: KeyValueStorage) => JSON.parse(storage.getItem(UPDATE_CHOICES_KEY) ?? 'null');

beforeEach(() => {
  vi.useFakeTimers({ now: Date.parse('2026-12-01T09:00:00Z') });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('without self-update', () => {
  it('answers a stop function, checks nothing and stays idle', async () => {
    const { controller, flow } = setup({ updater: null });
    const stop = controller.startUpdateChecks();
    expect(stop).toBeTypeOf('function');
    await flow.check();
    await flow.updateNow();
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS);
    expect(flow.supported.value).toBe(false);
    expect(flow.state.phase).toBe('idle');
    stop();
  });
});

describe('checks', () => {
  it('a failing quiet check at 15 s leaves the phase idle; a failing visible check shows the error', async () => {
    const updater = scriptedUpdater();
    updater.answer({ status: 'failed', failure: 'network' });
    const { controller, flow } = setup({ updater });
    controller.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_DELAY_MS - 1);
    expect(updater.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(updater.calls).toEqual(['ru']);
    expect(flow.state.phase).toBe('idle');
    await flow.check();
    expect(flow.state).toMatchObject({ phase: 'error', failedStep: 'check', failure: 'network' });
  });

  it('runs quietly every 6 hours from the start, skipped while offline, until stopped', async () => {
    const updater = scriptedUpdater();
    const { controller, setOffline } = setup({ updater });
    const stop = controller.startUpdateChecks();
    expect(controller.startUpdateChecks()()).toBeUndefined();
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS);
    expect(updater.calls).toHaveLength(2);
    setOffline(true);
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS);
    expect(updater.calls).toHaveLength(2);
    setOffline(false);
    stop();
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS * 2);
    expect(updater.calls).toHaveLength(2);
  });

  it('joins checks asked at once into one call to the host', async () => {
    const updater = scriptedUpdater();
    updater.holdAnswers();
    const { flow } = setup({ updater });
    const first = flow.check();
    const second = flow.check();
    expect(flow.state.phase).toBe('checking');
    updater.release();
    await Promise.all([first, second]);
    expect(updater.calls).toHaveLength(1);
    expect(flow.state.phase).toBe('current');
  });

  it('replaces the whole state with the offer of a check', async () => {
    const updater = scriptedUpdater();
    updater.answer({ status: 'available', update: scriptedUpdate('1.0.5', 'Fixes', '2026-11-30') });
    const { flow } = setup({ updater });
    await flow.check();
    expect({ ...flow.state }).toEqual({
      phase: 'available',
      version: '1.0.5',
      notes: 'Fixes',
      date: '2026-11-30',
      progress: null,
      failedStep: null,
      failure: null,
    });
    updater.answer({ status: 'current' });
    await flow.check();
    expect(flow.state.version).toBe('');
  });

  it('a check that throws counts as failed', async () => {
    const updater = scriptedUpdater();
    updater.check = () => Promise.reject(new Error('boom'));
    const { flow } = setup({ updater });
    await flow.check();
    expect(flow.state).toMatchObject({ phase: 'error', failedStep: 'check', failure: 'failed' });
  });
});

describe('later and skip', () => {
  it('remind tomorrow hides 1.0.5 for the quiet checks within 24 hours; 1.0.6 is shown at once', async () => {
    const updater = scriptedUpdater();
    updater.answer({ status: 'available', update: scriptedUpdate('1.0.5') });
    const { controller, flow, storage } = setup({ updater });
    await flow.check();
    expect(flow.offerPutOff.value).toBe(false);
    flow.remindLater();
    expect(flow.offerPutOff.value).toBe(true);
    expect(storedChoices(storage)).toEqual({
      later: { version: '1.0.5', until: Date.now() + REMIND_LATER_MS },
    });

    controller.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(REMIND_LATER_MS - 1);
    expect(updater.calls.length).toBeGreaterThan(1);
    expect(flow.offerPutOff.value).toBe(true);
    await vi.advanceTimersByTimeAsync(CHECK_PERIOD_MS);
    expect(flow.offerPutOff.value).toBe(false);

    flow.remindLater();
    updater.answer({ status: 'available', update: scriptedUpdate('1.0.6') });
    await flow.check();
    expect(flow.state.version).toBe('1.0.6');
    expect(flow.offerPutOff.value).toBe(false);
  });

  it('skip hides 1.0.5 for good, also after a restart, and a newer version is offered again', async () => {
    const storage = memoryStorage();
    const updater = scriptedUpdater();
    updater.answer({ status: 'available', update: scriptedUpdate('1.0.5') });
    const before = setup({ updater, storage }).flow;
    await before.check();
    before.remindLater();
    before.skipVersion();
    expect(storedChoices(storage)).toEqual({ skipped: '1.0.5' });
    expect([before.offerPutOff.value, before.offerSkipped.value]).toEqual([true, true]);

    const after = setup({ updater, storage }).flow;
    await vi.advanceTimersByTimeAsync(REMIND_LATER_MS * 10);
    await after.check();
    expect([after.offerPutOff.value, after.offerSkipped.value]).toEqual([true, true]);
    updater.answer({ status: 'available', update: scriptedUpdate('1.0.6') });
    await after.check();
    expect([after.offerPutOff.value, after.offerSkipped.value]).toEqual([false, false]);
  });

  it('ignores later and skip without an offered version', () => {
    const { flow, storage } = setup();
    flow.remindLater();
    flow.skipVersion();
    expect(storage.getItem(UPDATE_CHOICES_KEY)).toBeNull();
  });

  it.each([
    ['not JSON', '{'],
    ['an array', '[1]'],
    ['fields of the wrong type', '{"later":{"version":1,"until":"x"},"skipped":5,"installing":{}}'],
  ])('counts unreadable stored choices (%s) as none', async (_case, text) => {
    const updater = scriptedUpdater();
    updater.answer({ status: 'available', update: scriptedUpdate('1.0.5') });
    const { flow } = setup({ updater, storage: memoryStorage({ [UPDATE_CHOICES_KEY]: text }) });
    await flow.check();
    expect(flow.offerPutOff.value).toBe(false);
  });

  it('keeps a choice for the page when the storage refuses writes', async () => {
    const updater = scriptedUpdater();
    updater.answer({ status: 'available', update: scriptedUpdate('1.0.5') });
    const storage: KeyValueStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    };
    const { flow } = setup({ updater, storage });
    await flow.check();
    flow.skipVersion();
    expect(flow.offerSkipped.value).toBe(true);
  });
});

describe('install', () => {
  async function offered(update: ScriptedUpdate) {
    const updater = scriptedUpdater();
    updater.answer({ status: 'available', update });
    const context = setup({ updater });
    await context.flow.check();
    return { ...context, updater };
  }

  it('shows progress rounded down, then switches to installing at 1', async () => {
    const update = scriptedUpdate('1.0.5', 'Notes', '2026-11-30');
    const { flow, storage } = await offered(update);
    const installing = flow.install();
    expect(flow.state).toMatchObject({ phase: 'downloading', progress: null });
    expect(storedChoices(storage)).toEqual({
      installing: { version: '1.0.5', notes: 'Notes', date: '2026-11-30' },
    });
    update.report(0.456);
    expect(flow.state.progress).toBe(0.45);
    update.report(0.29);
    expect(flow.state.progress).toBe(0.29);
    update.report(null);
    expect(flow.state.progress).toBeNull();
    update.report(1);
    expect(flow.state).toMatchObject({ phase: 'installing', progress: 1 });
    update.report(0.5);
    expect(flow.state).toMatchObject({ phase: 'installing', progress: 1 });
    update.finish({ status: 'installed' });
    await installing;
    expect(flow.state).toMatchObject({ phase: 'installing', version: '1.0.5', notes: 'Notes' });
  });

  it('ignores checks and their answers while downloading', async () => {
    const update = scriptedUpdate('1.0.5');
    const { flow, updater } = await offered(update);
    void flow.install();
    await flow.check();
    expect(updater.calls).toHaveLength(1);
    expect(flow.state.phase).toBe('downloading');
  });

  it('a signature failure shows the error, and retry installs again without a new check', async () => {
    const update = scriptedUpdate('1.0.5');
    const { flow, updater } = await offered(update);
    const first = flow.install();
    update.report(0.3);
    update.finish({ status: 'failed', failure: 'signature' });
    await first;
    expect({ ...flow.state }).toMatchObject({
      phase: 'error',
      progress: null,
      failedStep: 'install',
      failure: 'signature',
      version: '1.0.5',
    });
    expect(updateFailureKey(flow.state.failure)).toBe('usability.updateSignatureFailed');
    const retry = flow.updateNow();
    await Promise.resolve();
    expect(update.installs).toBe(2);
    expect(updater.calls).toHaveLength(1);
    update.finish({ status: 'installed' });
    await retry;
  });

  it('an install that throws counts as failure "failed"', async () => {
    const update = scriptedUpdate('1.0.5');
    update.install = () => Promise.reject(new Error('gone'));
    const { flow } = await offered(update);
    await flow.install();
    expect(flow.state).toMatchObject({ phase: 'error', failedStep: 'install', failure: 'failed' });
  });

  it('does nothing unless an update is pending and offered', async () => {
    const { flow } = setup();
    await flow.install();
    expect(flow.state.phase).toBe('idle');
    await flow.check();
    await flow.install();
    expect(flow.state.phase).toBe('current');
  });

  it('update now checks first when nothing is pending, then installs what it finds', async () => {
    const updater = scriptedUpdater();
    const update = scriptedUpdate('1.0.5');
    updater.answer({ status: 'available', update });
    const { flow } = setup({ updater });
    const running = flow.updateNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(updater.calls).toHaveLength(1);
    expect(update.installs).toBe(1);
    expect(flow.state.phase).toBe('downloading');
    update.finish({ status: 'installed' });
    await running;
  });

  it('update now waits for a check in flight instead of starting another', async () => {
    const updater = scriptedUpdater();
    const update = scriptedUpdate('1.0.5');
    updater.answer({ status: 'available', update });
    updater.holdAnswers();
    const { controller, flow } = setup({ updater });
    controller.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_DELAY_MS);
    const running = flow.updateNow();
    updater.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(updater.calls).toHaveLength(1);
    expect(update.installs).toBe(1);
    update.finish({ status: 'installed' });
    await running;
  });
});

describe('just updated', () => {
  const installing = { version: '1.0.5', notes: '- one\n- two', date: '2026-11-30' };

  it('after a restart on the installed version, shows the notice once and clears the choices', () => {
    const storage = memoryStorage({
      [UPDATE_CHOICES_KEY]: JSON.stringify({
        installing,
        later: { version: '1.0.5', until: 1 },
        skipped: '1.0.3',
      }),
    });
    const { controller, flow } = setup({ storage, appVersion: '1.0.5' });
    expect(flow.justUpdatedNotice.value).toBe(false);
    controller.startUpdateChecks();
    expect(flow.justUpdated.value).toEqual(installing);
    expect(flow.justUpdatedNotice.value).toBe(true);
    expect(storedChoices(storage)).toEqual({});
    flow.dismissJustUpdated();
    expect(flow.justUpdatedNotice.value).toBe(false);
    expect(flow.justUpdated.value).toEqual(installing);
  });

  it('keeps the installing record of another version', () => {
    const storage = memoryStorage({ [UPDATE_CHOICES_KEY]: JSON.stringify({ installing }) });
    const { controller, flow } = setup({ storage, appVersion: '1.0.4' });
    controller.startUpdateChecks();
    expect(flow.justUpdated.value).toBeNull();
    expect(storedChoices(storage)).toEqual({ installing });
  });
});

describe('texts', () => {
  it.each([
    ['Fixes:\n- one\n   continued\n* two', { summary: 'Fixes:', items: ['one continued', 'two'] }],
    ['Line one\r\nline two\r\n\r\n', { summary: 'Line one line two', items: [] }],
    ['• a\n– b\n— c\n-d', { summary: '', items: ['a', 'b', 'c -d'] }],
    ['', { summary: '', items: [] }],
  ])('parses release notes %j', (text, expected) => {
    expect(parseReleaseNotes(text)).toEqual(expected);
  });

  it.each([
    [0.45, 'en', '45%'],
    [1, 'en-US', '100%'],
    [0.45, 'ru', '45\u00a0%'],
  ])('formats %s in %s as %j', (fraction, locale, text) => {
    expect(formatPercent(fraction, locale)).toBe(text);
  });

  it.each([
    ['signature', 'usability.updateSignatureFailed'],
    ['network', 'usability.updateDownloadFailed'],
    ['failed', 'usability.updateFailed'],
    [null, 'usability.updateFailed'],
  ] as const)('failure %s has the key %s', (failure, key) => {
    expect(updateFailureKey(failure)).toBe(key);
  });
});
