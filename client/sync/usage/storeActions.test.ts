import { createMemoryStorage, richTextDoc, useStoreEngines } from '@core/testing';
import { useAreasStore, useHeadingsStore, useItemsStore, useProjectsStore } from '@core';
import { describe, expect, it } from 'vitest';
import { createFakeFetch, json } from '../testing/fakeFetch';
import { createUsage } from './usage';

const storeEngine = useStoreEngines();

function accountUsage(place: string | undefined) {
  const wire = createFakeFetch(() => json({ accepted: 1 }));
  let clock = Date.parse('2026-05-01T10:00:00.000Z');
  const usage = createUsage({
    storage: createMemoryStorage(),
    sessionStorage: null,
    eventsUrl: 'https://e.test',
    now: () => clock,
  });
  usage.initUsage({
    runtime: 'desktop',
    deployed: true,
    context: { app_version: '1.0.0', build_id: '2026.10.01-b2d4577', platform: 'linux', locale: () => 'ru' },
  });
  usage.startAccountUsage({
    endpoint: 'https://api.test/v1/usage',
    fetchImpl: wire.fetch as typeof fetch,
    now: () => clock,
  });
  usage.setUsagePlaceProvider(() => place);
  const sent = async () => {
    await usage.flushUsage();
    return wire.requests.flatMap((request) =>
      (JSON.parse(String(request.body)).events as Array<{ event: string; properties: object }>).map(
        (event) => [event.event, event.properties],
      ),
    );
  };
  return { usage, sent, advance: (ms: number) => (clock += ms) };
}

describe('usage events of store actions', () => {
  it('reports creations with type, place and via, and completions with the type read before', async () => {
    storeEngine();
    const { usage, sent } = accountUsage('today-alias');
    const stop = usage.trackStoreActions();
    const items = useItemsStore();
    const projects = useProjectsStore();
    const idea = await items.create({ title: 'Idea', type: 'idea', source: 'brain_dump' });
    await items.create({ title: 'Custom', type: 'recipe' });
    await items.reload();
    await items.complete(idea.id);
    const project = await projects.create({ name: 'P' });
    await projects.complete(project.id);
    const area = await useAreasStore().create({ name: 'A' });
    await useHeadingsStore().create({ projectId: project.id, title: 'H' });
    expect(area).toBeTruthy();
    expect(await sent()).toEqual([
      ['item.created', { type: 'idea', place: 'today', via: 'brain_dump' }],
      ['item.created', { type: 'other', place: 'today', via: 'list' }],
      ['item.completed', { type: 'idea' }],
      ['item.created', { type: 'project', place: 'today', via: 'list' }],
      ['item.completed', { type: 'project' }],
      ['item.created', { type: 'area', place: 'today', via: 'list' }],
      ['item.created', { type: 'heading', place: 'today', via: 'list' }],
    ]);
    stop();
  });

  it('reports a note at most once per item every 10 minutes, and nothing after unsubscribing', async () => {
    storeEngine();
    const { usage, sent, advance } = accountUsage('somewhere');
    const stop = usage.trackStoreActions();
    const items = useItemsStore();
    const item = await items.create({ title: 'Note me' });
    await items.update(item.id, { body: richTextDoc('note') });
    advance(3_000);
    await items.update(item.id, { body: richTextDoc('note') });
    await items.update(item.id, { title: 'Renamed' });
    advance(600_000);
    await items.update(item.id, { body: richTextDoc('note') });
    stop();
    await items.create({ title: 'Unseen' });
    expect(await sent()).toEqual([
      ['item.created', { type: 'task', place: 'other', via: 'list' }],
      ['note.written', { target: 'item' }],
      ['note.written', { target: 'item' }],
    ]);
  });
});
