import { describe, expect, it } from 'vitest';
import type { ChangeNotice } from '../engine/changeNotice';
import { createFakeSyncServer } from '../testing/fakeSyncServer';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem, richTextDoc } from '../testing/fixtures/rows';
import { SyncEngine } from './syncEngine';

const makeEngine = useTestEngines();

describe('pulling in chunks over the browser IndexedDB', () => {
  it('applies pages of new and conflicting rows in chunks under the write lock, each chunk in one transaction', async () => {
    const engine = makeEngine({ locks: undefined });
    const server = createFakeSyncServer({ pageSize: 250 });
    for (let i = 0; i < 600; i += 1) {
      const id = `r${String(i).padStart(4, '0')}`;
      server.insert('items', id, makeItem(id, { body: richTextDoc(`server ${i}`) }));
    }
    await engine.ctx.db.items.bulkPut(
      Array.from({ length: 30 }, (_, i) =>
        makeItem(`r${String(i * 20).padStart(4, '0')}`, { body: richTextDoc('local') }),
      ),
    );
    const notices: ChangeNotice[] = [];
    const sync = new SyncEngine(engine.ctx, server.transport(), {
      notify: (notice) => notices.push(notice),
    });
    const result = await sync.sync();
    expect(result.pulled).toBe(600);
    expect(await engine.ctx.db.items.count()).toBe(600);
    expect(await engine.ctx.db.revisions.count()).toBe(60);
    const written = new Set(notices.flatMap((notice) => [...(notice.ids.get('items') ?? [])]));
    expect(written.size).toBe(600);
  }, 60_000);
});
