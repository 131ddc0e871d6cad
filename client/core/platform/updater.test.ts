import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';
import type { AvailableUpdate } from './types';
import { classifyUpdateFailure, createUpdaterClient } from './updater';

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
});

function client(host: FakeHost, offline = false) {
  return createUpdaterClient(host.bridge, { isOffline: () => offline });
}

async function availableUpdate(host: FakeHost): Promise<AvailableUpdate> {
  const result = await client(host).check({ locale: 'en' });
  if (result.status !== 'available') throw new Error('no update offered');
  return result.update;
}

describe('classifyUpdateFailure', () => {
  it.each([
    ['The signature verification failed', false, 'signature'],
    ['minisign: bad key', false, 'signature'],
    ['Invalid PUBLIC KEY', false, 'signature'],
    ['key identifier mismatch', false, 'signature'],
    ['error sending request for url', false, 'network'],
    ['DNS error', false, 'network'],
    ['operation timed out', false, 'network'],
    ['Timeout reached', false, 'network'],
    ['installer exited with code 5', false, 'failed'],
    ['TLS handshake', false, 'network'],
    ['server answered status 503', false, 'network'],
    ['disk full', false, 'failed'],
    ['disk full', true, 'network'],
    ['signature bad', true, 'signature'],
  ])('%j (offline %s) is %s', (message, offline, failure) => {
    expect(classifyUpdateFailure(message, () => offline)).toBe(failure);
    expect(classifyUpdateFailure(new Error(message), () => offline)).toBe(failure);
  });

  it('reads the message member of a plain object', () => {
    expect(classifyUpdateFailure({ message: 'connection refused' }, () => false)).toBe('network');
  });
});

describe('check', () => {
  it('sends the locale header and time-out and reports an offered update', async () => {
    const host = createFakeHost({
      state: { update: { version: '1.0.5', body: '  Fixes\n', pubDate: '2026-11-01T10:00:00Z' } },
    });
    const update = await availableUpdate(host);
    expect(host.callsOf('plugin:updater|check')).toEqual([
      { headers: [['Accept-Language', 'en']], timeout: 30_000 },
    ]);
    expect({ version: update.version, notes: update.notes, date: update.date }).toEqual({
      version: '1.0.5',
      notes: 'Fixes',
      date: '2026-11-01T10:00:00Z',
    });
  });

  it.each([
    [{ version: '1.0.5' }, '', null],
    [{ version: '1.0.5', body: null, pubDate: '' }, '', null],
  ])('defaults absent notes and date (%j)', async (offer, notes, date) => {
    const host = createFakeHost({ state: { update: offer } });
    const update = await availableUpdate(host);
    expect([update.notes, update.date]).toEqual([notes, date]);
  });

  it('answers current when no newer version is offered', async () => {
    await expect(client(createFakeHost()).check({ locale: 'ru' })).resolves.toEqual({ status: 'current' });
  });

  it('turns a failure into a status after a warning', async () => {
    const host = createFakeHost();
    host.failNext('plugin:updater|check', 'error sending request for url (https://updates.test/)');
    await expect(client(host).check({ locale: 'en' })).resolves.toEqual({
      status: 'failed',
      failure: 'network',
    });
    expect(warn).toHaveBeenCalledWith('[updater] could not check for updates', expect.any(String));
  });

  it('closes the previously held update but never the one being installed', async () => {
    const host = createFakeHost({ state: { update: { version: '1.0.5' } } });
    const updater = client(host);
    await updater.check({ locale: 'en' });
    await updater.check({ locale: 'en' });
    expect(host.closedResources).toEqual([1]);
    const second = await updater.check({ locale: 'en' });
    expect(host.closedResources).toEqual([1, 2]);

    const release = host.hold('plugin:updater|download_and_install');
    if (second.status !== 'available') throw new Error('no update offered');
    const installing = second.update.install(() => undefined);
    host.state.update = null;
    await expect(updater.check({ locale: 'en' })).resolves.toEqual({ status: 'current' });
    expect(host.closedResources).toEqual([1, 2]);
    release();
    await expect(installing).resolves.toEqual({ status: 'installed' });
  });

  it('ignores a failure to close the previous update', async () => {
    const host = createFakeHost({ state: { update: { version: '1.0.5' } } });
    const updater = client(host);
    await updater.check({ locale: 'en' });
    host.failNext('plugin:resources|close', 'resource not found');
    await expect(updater.check({ locale: 'en' })).resolves.toMatchObject({ status: 'available' });
  });
});

describe('install', () => {
  it('reports progress over the channel against the announced size', async () => {
    const host = createFakeHost({
      state: {
        update: { version: '1.0.5' },
        installEvents: [
          { event: 'Started', data: { contentLength: 200 } },
          { event: 'Progress', data: { chunkLength: 50 } },
          { event: 'Progress', data: { chunkLength: 100 } },
          { event: 'Progress', data: { chunkLength: 100 } },
          { event: 'Finished' },
        ],
      },
    });
    const update = await availableUpdate(host);
    const seen: Array<number | null> = [];
    await expect(update.install((fraction) => seen.push(fraction))).resolves.toEqual({ status: 'installed' });
    expect(seen).toEqual([0, 0.25, 0.75, 1, 1]);
    const [args] = host.callsOf('plugin:updater|download_and_install');
    expect(args).toEqual({ rid: 1, onEvent: { __channel__: expect.any(Number) }, timeout: 900_000 });
  });

  it('reports null for each chunk when the content length is 0, and 1 at the end', async () => {
    const host = createFakeHost({
      state: {
        update: { version: '1.0.5' },
        installEvents: [
          { event: 'Started', data: { contentLength: 0 } },
          { event: 'Progress', data: { chunkLength: 10 } },
          { event: 'Progress', data: { chunkLength: 10 } },
          { event: 'Finished' },
        ],
      },
    });
    const seen: Array<number | null> = [];
    await (await availableUpdate(host)).install((fraction) => seen.push(fraction));
    expect(seen).toEqual([null, null, null, 1]);
  });

  it('keeps installing when onProgress throws', async () => {
    const host = createFakeHost({
      state: {
        update: { version: '1.0.5' },
        installEvents: [{ event: 'Started', data: {} }, { event: 'Finished' }],
      },
    });
    const update = await availableUpdate(host);
    const onProgress = vi.fn(() => {
      throw new Error('display gone');
    });
    await expect(update.install(onProgress)).resolves.toEqual({ status: 'installed' });
    expect(onProgress).toHaveBeenCalledTimes(2);
  });

  it('turns a failed install into a status after a warning', async () => {
    const host = createFakeHost({
      state: { update: { version: '1.0.5' }, installFailure: 'the signature verification failed' },
    });
    const update = await availableUpdate(host);
    await expect(update.install(() => undefined)).resolves.toEqual({
      status: 'failed',
      failure: 'signature',
    });
    expect(warn).toHaveBeenCalledWith(
      '[updater] the update was not installed',
      'the signature verification failed',
    );
  });
});
