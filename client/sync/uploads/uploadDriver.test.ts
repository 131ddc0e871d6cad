import { createAttachment, type AppEngine, type Attachment } from '@core';
import { useTestEngines } from '@core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SyncHttpError } from '../transport/syncHttpError';
import {
  channelPair,
  immediateLeadership,
  manualLeadership,
  signedInSession,
} from '../testing/driverHarness';
import type { UploadingService, UploadState } from './attachmentUploads';
import {
  isAttachmentDeletedError,
  tombstoneAttachmentLocally,
  UPLOAD_LEADER_LOCK,
  useUploadDriver,
  type UploadDriverOptions,
} from './uploadDriver';

const makeEngine = useTestEngines();
const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  vi.useRealTimers();
});

const file = { mime: 'text/plain', size: 10, checksum: 'sha256:' + '0'.repeat(64) };
const newAttachment = (engine: AppEngine, filename: string) =>
  createAttachment(engine, { filename, ...file, itemId: null });

type Outcome = boolean | Error | ((attachment: Attachment) => Promise<boolean>);

function fakeService(outcomes: Record<string, Outcome> = {}, unstaged: string[] = []) {
  const uploaded: string[] = [];
  const discarded: string[] = [];
  const service: UploadingService & { uploaded: string[]; discarded: string[] } = {
    uploaded,
    discarded,
    hasStaged: vi.fn(async (id: string) => {
      if (id === 'explodes') throw new Error('cache closed');
      return !unstaged.includes(id);
    }),
    upload: vi.fn(async (attachment: Attachment, { onProgress }) => {
      uploaded.push(attachment.filename);
      onProgress(1, 3);
      const outcome = outcomes[attachment.filename] ?? true;
      if (outcome instanceof Error) throw outcome;
      if (typeof outcome === 'function') return outcome(attachment);
      return outcome;
    }),
    discardLocal: vi.fn(async (id: string) => {
      discarded.push(id);
    }),
  };
  return service;
}

function statusLog() {
  const entries = new Map<string, { state: UploadState; progress: number }>();
  const history: string[] = [];
  return {
    entries,
    history,
    set(id: string, _kind: 'upload', state: UploadState, progress: number) {
      entries.set(id, { state, progress });
      history.push(`${state} ${progress}`);
    },
    clear(id: string) {
      entries.delete(id);
      history.push('cleared');
    },
  };
}

async function harness(service: UploadingService, options: Partial<UploadDriverOptions> = {}) {
  const engine = options.engine ?? makeEngine();
  const { session } = await signedInSession();
  const transfers = statusLog();
  const log = vi.fn();
  const console = { warn: vi.fn(), error: vi.fn() };
  const start = () => {
    const stop = useUploadDriver({
      engine,
      session,
      service,
      transfers,
      requestLeadership: immediateLeadership,
      channel: null,
      log,
      console,
      events: { window: new EventTarget() },
      ...options,
    });
    stops.push(stop);
    return stop;
  };
  return { engine, session, transfers, log, console, start };
}

describe('useUploadDriver', () => {
  it('uploads only live, unstored attachments with staged bytes and reports progress', async () => {
    const engine = makeEngine();
    const fresh = await newAttachment(engine, 'fresh.txt');
    const deleted = await newAttachment(engine, 'deleted.txt');
    await engine.ctx.runMutation(() =>
      engine.ctx.attachments.put({ ...deleted, deletedAt: '2026-01-01T00:00:00.000Z' }),
    );
    const stored = await newAttachment(engine, 'stored.txt');
    await engine.ctx.runMutation(() => engine.ctx.attachments.put({ ...stored, status: 'stored' }));
    const elsewhere = await newAttachment(engine, 'elsewhere.txt');
    const service = fakeService({}, [elsewhere.id]);
    const h = await harness(service, { engine });
    const heard = vi.fn();
    engine.bus.onChange(heard);
    h.start();
    await vi.waitFor(() =>
      expect(h.log).toHaveBeenCalledWith('upload', 'info', `upload complete ${fresh.id}`),
    );
    expect(service.uploaded).toEqual(['fresh.txt']);
    expect(h.transfers.history).toEqual(['inflight 0', 'inflight 33', 'cleared']);
    expect(h.log).toHaveBeenCalledWith('upload', 'info', 'upload driver: 1 pending attachment(s)');
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Outcome, UploadState | null, string]>([
    ['a skipped upload', false, 'queued', 'upload deferred'],
    [
      'an unknown record',
      new SyncHttpError(404, 'attachment upload URL failed: 404'),
      'queued',
      'metadata not synced yet, will retry',
    ],
    [
      'any other failure',
      new SyncHttpError(500, 'attachment upload URL failed: 500'),
      'failed',
      'upload failed',
    ],
  ])('%s', async (_name, outcome, state, message) => {
    const engine = makeEngine();
    const row = await newAttachment(engine, 'a.txt');
    const h = await harness(fakeService({ 'a.txt': outcome }), { engine });
    h.start();
    await vi.waitFor(() =>
      expect(h.log).toHaveBeenCalledWith(
        'upload',
        expect.any(String),
        `${message} ${row.id}`,
        ...(message === 'upload failed'
          ? [expect.objectContaining({ message: 'attachment upload URL failed: 500' })]
          : []),
      ),
    );
    expect(h.transfers.entries.get(row.id)).toEqual({ state, progress: 0 });
    if (message === 'upload failed')
      expect(h.console.error).toHaveBeenCalledWith('[upload-driver] upload failed', row.id, outcome);
  });

  it('retries 5 s after the service did not know the record, until it does', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const engine = makeEngine();
    const row = await newAttachment(engine, 'late.txt');
    let known = false;
    const service = fakeService({
      'late.txt': async () => {
        if (!known) throw new SyncHttpError(404, 'not found');
        return true;
      },
    });
    const h = await harness(service, { engine, periodMs: 3_600_000 });
    h.start();
    await vi.waitFor(() => expect(service.uploaded).toHaveLength(1));
    expect(h.console.warn).toHaveBeenCalledWith(
      `[upload-driver] metadata not synced yet, will retry ${row.id}`,
    );
    await vi.advanceTimersByTimeAsync(4_900);
    expect(service.uploaded).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(100);
    await vi.waitFor(() => expect(service.uploaded).toHaveLength(2));
    known = true;
    await vi.advanceTimersByTimeAsync(5_000);
    await vi.waitFor(() => expect(h.transfers.entries.has(row.id)).toBe(false));
    expect(service.uploaded).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(service.uploaded).toHaveLength(3);
  });

  it('tombstones an attachment the service says is deleted', async () => {
    const engine = makeEngine();
    const row = await newAttachment(engine, 'gone.txt');
    const service = fakeService({
      'gone.txt': new SyncHttpError(409, 'attachment upload URL failed: Attachment is deleted'),
    });
    const h = await harness(service, { engine });
    h.start();
    await vi.waitFor(() => expect(service.discarded).toEqual([row.id]));
    expect((await engine.ctx.attachments.get(row.id))?.deletedAt).toEqual(expect.any(String));
    expect(h.transfers.entries.size).toBe(0);
    expect(h.console.warn).toHaveBeenCalledWith(
      `[upload-driver] server says attachment is deleted, tombstoning locally ${row.id}`,
    );
  });

  it('treats a failing staged-bytes question as unstaged', async () => {
    const engine = makeEngine();
    await createAttachment(engine, { id: 'explodes', filename: 'x.txt', ...file, itemId: null });
    const service = fakeService();
    const h = await harness(service, { engine });
    h.start();
    await vi.waitFor(() =>
      expect(h.log).toHaveBeenCalledWith('upload', 'warn', 'failed to inspect staged bytes explodes', {
        error: 'Error: cache closed',
      }),
    );
    expect(service.upload).not.toHaveBeenCalled();
  });

  it('never overlaps runs, and does nothing while disabled or not leading', async () => {
    const engine = makeEngine();
    await newAttachment(engine, 'slow.txt');
    let finish!: () => void;
    const service = fakeService({
      'slow.txt': () => new Promise<boolean>((resolve) => (finish = () => resolve(true))),
    });
    const events = { window: new EventTarget() };
    const h = await harness(service, { engine, events });
    h.start();
    await vi.waitFor(() => expect(service.uploaded).toHaveLength(1));
    events.window.dispatchEvent(new Event('online'));
    events.window.dispatchEvent(new Event('online'));
    finish();
    await vi.waitFor(() => expect(h.transfers.history.at(-1)).toBe('cleared'));
    expect(service.uploaded).toHaveLength(1);
  });

  it('does nothing while disabled or not leading', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const engine = makeEngine();
    const idle = fakeService();
    const leadership = manualLeadership();
    const off = await harness(idle, { engine, requestLeadership: leadership.request, enabled: () => false });
    off.start();
    const follower = await harness(idle, { engine, requestLeadership: manualLeadership().request });
    follower.start();
    await newAttachment(engine, 'later.txt');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(leadership.state.requests).toBe(0);
    expect(idle.hasStaged).not.toHaveBeenCalled();
    expect(idle.upload).not.toHaveBeenCalled();
  });

  it('asks for its own lock and tells the leader of edits in other windows', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const leaderEngine = makeEngine();
    const [leaderChannel, followerChannel] = channelPair();
    const service = fakeService();
    const names: string[] = [];
    const leader = await harness(service, {
      engine: leaderEngine,
      channel: leaderChannel,
      periodMs: 3_600_000,
      requestLeadership: (callback, name) => {
        names.push(name);
        return immediateLeadership(callback);
      },
    });
    leader.start();
    const follower = await harness(fakeService(), {
      channel: followerChannel,
      requestLeadership: manualLeadership().request,
    });
    follower.start();
    await newAttachment(leaderEngine, 'from-the-other-window.txt');
    await vi.advanceTimersByTimeAsync(10);
    leaderChannel.sent.length = 0;
    await newAttachment(follower.engine, 'ignored-by-this-window.txt');
    expect(followerChannel.sent).toEqual([{ t: 'mutated' }]);
    await vi.advanceTimersByTimeAsync(1_000);
    await vi.waitFor(() => expect(service.uploaded).toEqual(['from-the-other-window.txt']));
    expect(names).toEqual([UPLOAD_LEADER_LOCK]);
  });
});

describe('isAttachmentDeletedError', () => {
  it.each([
    [new SyncHttpError(409, 'attachment upload URL failed: ATTACHMENT IS DELETED'), true],
    [{ status: 409, message: 'the attachment is deleted' }, true],
    [new SyncHttpError(409, 'conflict'), false],
    [new SyncHttpError(410, 'attachment is deleted'), false],
    ['attachment is deleted', false],
    [null, false],
  ])('%s', (error, expected) => {
    expect(isAttachmentDeletedError(error)).toBe(expected);
  });
});

describe('tombstoneAttachmentLocally', () => {
  it('writes the row directly when the command fails, and leaves deleted or missing rows alone', async () => {
    const engine = makeEngine();
    const row = await newAttachment(engine, 'a.txt');
    const discardLocal = vi.fn(async () => undefined);
    const dispatch = vi.spyOn(engine.bus, 'dispatchPrepared').mockRejectedValue(new Error('bus closed'));
    const heard = vi.fn();
    engine.bus.onChange(heard);
    await tombstoneAttachmentLocally(engine, row.id, { discardLocal });
    expect(dispatch).toHaveBeenCalled();
    const stored = await engine.ctx.attachments.get(row.id);
    expect(stored?.deletedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(discardLocal).toHaveBeenCalledWith(row.id);
    expect(heard).toHaveBeenCalledTimes(1);

    await tombstoneAttachmentLocally(engine, row.id, { discardLocal });
    await tombstoneAttachmentLocally(engine, 'missing', { discardLocal });
    expect(discardLocal).toHaveBeenCalledTimes(1);
  });
});
