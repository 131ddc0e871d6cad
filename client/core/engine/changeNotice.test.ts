import { describe, expect, it } from 'vitest';
import { createArea, removeArea } from '../ops/containers';
import { createItem, updateItem } from '../ops/items';
import { makeItem } from '../testing/fixtures/rows';
import { useTestEngines } from '../testing/fixtures/engines';
import { type ChangeNotice, changedIdsOf } from './changeNotice';

const makeEngine = useTestEngines();

function listen(engine: ReturnType<typeof makeEngine>): ChangeNotice[] {
  const notices: ChangeNotice[] = [];
  engine.bus.onChange((notice) => notices.push(notice));
  return notices;
}

const itemIds = (notice: ChangeNotice | undefined) => [...(notice?.ids.get('items') ?? [])].sort();

describe('change notices of the command bus', () => {
  it('name the rows a command, its undo and its redo wrote, and who wrote them', async () => {
    const engine = makeEngine();
    const notices = listen(engine);
    const item = await createItem(engine, { title: 'one' });
    await updateItem(engine, item.id, { title: 'two' });
    await engine.bus.undo();
    await engine.bus.redo();
    expect(notices.map((notice) => [notice.source, notice.reset, itemIds(notice)])).toEqual([
      ['user', false, [item.id]],
      ['user', false, [item.id]],
      ['undo', false, [item.id]],
      ['redo', false, [item.id]],
    ]);
    expect([...(notices[0]?.tables ?? [])].sort()).toEqual(['actions', 'activity', 'items', 'syncOutbox']);
    expect(changedIdsOf(notices[0] as ChangeNotice, 'projects')).toBeNull();
  });

  it('name every row of a removed subtree', async () => {
    const engine = makeEngine();
    const area = await createArea(engine, { name: 'Home' });
    await engine.ctx.items.putMany([
      makeItem('in-1', { areaId: area.id }),
      makeItem('in-2', { areaId: area.id }),
    ]);
    const notices = listen(engine);
    await removeArea(engine, area.id);
    expect(itemIds(notices[0])).toEqual(['in-1', 'in-2']);
    expect([...(notices[0]?.ids.get('areas') ?? [])]).toEqual([area.id]);
  });

  it('say nothing for an undo or redo with nothing to do', async () => {
    const engine = makeEngine();
    const notices = listen(engine);
    await engine.bus.undo();
    await engine.bus.redo();
    expect(notices).toEqual([]);
  });

  it('without a notice, tell the listeners to read every table again', () => {
    const engine = makeEngine();
    const notices = listen(engine);
    engine.bus.notifyChange();
    const notice = notices[0] as ChangeNotice;
    expect(notice.reset).toBe(true);
    expect(changedIdsOf(notice, 'items')).toBe('all');
    expect(notice.tables.has('comments')).toBe(true);
  });

  it('mark a cleared table as replaced', async () => {
    const engine = makeEngine();
    const { written } = await engine.ctx.db.writes.track(async () => {
      await engine.ctx.db.items.put(makeItem('a'));
      await engine.ctx.db.projects.clear();
    });
    expect([...written.replaced]).toEqual(['projects']);
    expect([...(written.ids.get('items') ?? [])]).toEqual(['a']);
  });
});
