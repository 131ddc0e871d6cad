import { createAttachment, type AppEngine } from '@core';
import { createFakeSyncServer, useTestEngines } from '@core/testing';
import { describe, expect, it, vi } from 'vitest';
import { signedInSession } from '../testing/driverHarness';
import { createScopeSync, type ScopeSyncDependencies } from './scopeSync';

const makeEngine = useTestEngines();
const file = { mime: 'image/png', size: 4, checksum: 'sha256:' + '1'.repeat(64), itemId: null };

async function harness(engine: AppEngine, upload: (id: string) => Promise<boolean>, staged: string[]) {
  const { session } = await signedInSession();
  const server = createFakeSyncServer();
  const calls: string[] = [];
  const transfers = { set: vi.fn(), clear: vi.fn() };
  const log = vi.fn();
  const dependencies: ScopeSyncDependencies = {
    engineForScope: (id) => {
      calls.push(`engine ${id}`);
      return engine;
    },
    closeScopeEngine: (id) => calls.push(`close ${id}`),
    attachmentService: (id) => {
      calls.push(`service ${id}`);
      return {
        hasStaged: async (attachmentId) => staged.includes(attachmentId),
        upload: (attachment) => upload(attachment.filename),
      };
    },
    forgetAttachmentService: (id) => calls.push(`forget ${id}`),
    transfers,
    makeTransport: (_session, id) => {
      calls.push(`transport ${id}`);
      return server.transport();
    },
    log,
  };
  return { scope: createScopeSync('w-team', session, dependencies), calls, transfers, log, server };
}

describe('createScopeSync', () => {
  it("uploads only this device's staged attachments after the sync, showing a failure as queued", async () => {
    const engine = makeEngine();
    const mine = await createAttachment(engine, { filename: 'mine.png', ...file });
    const failing = await createAttachment(engine, { filename: 'failing.png', ...file });
    await createAttachment(engine, { filename: 'theirs.png', ...file });
    const upload = vi.fn(async (name: string) => {
      if (name === 'failing.png') throw new Error('attachment upload failed: 500');
      return true;
    });
    const h = await harness(engine, upload, [mine.id, failing.id]);
    const heard = vi.fn();
    engine.bus.onChange((notice) => heard(notice.source));

    const result = await h.scope.sync();
    expect(result.pushed).toBe(3);
    expect(h.server.rows('attachments')).toHaveLength(3);
    expect(upload.mock.calls.map(([name]) => name).sort()).toEqual(['failing.png', 'mine.png']);
    expect(h.transfers.set).toHaveBeenCalledWith(mine.id, 'upload', 'inflight', 0);
    expect(h.transfers.clear).toHaveBeenCalledWith(mine.id);
    expect(h.transfers.set).toHaveBeenLastCalledWith(failing.id, 'upload', 'queued', 0);
    expect(h.transfers.set).toHaveBeenCalledTimes(3);
    expect(h.log).toHaveBeenCalledWith('upload', 'warn', 'scope attachment upload deferred', {
      scope: 'w-team',
      id: failing.id,
      message: 'attachment upload failed: 500',
    });
    expect(heard).toHaveBeenLastCalledWith('user');
  });

  it('skips the uploads when the sync fails, and disposes by forgetting the service, then closing the engine', async () => {
    const engine = makeEngine();
    const row = await createAttachment(engine, { filename: 'a.png', ...file });
    const upload = vi.fn(async () => true);
    const h = await harness(engine, upload, [row.id]);
    h.server.failNext('push', new Error('offline'));
    await expect(h.scope.sync()).rejects.toThrow('offline');
    expect(upload).not.toHaveBeenCalled();
    expect(h.calls).toEqual(['engine w-team', 'transport w-team', 'service w-team']);
    h.scope.dispose();
    expect(h.calls.slice(3)).toEqual(['forget w-team', 'close w-team']);
  });
});
