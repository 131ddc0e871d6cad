// The official SDK's client against the local service's tool endpoint.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { endpointOf } from '../src/bridge.js';
import { openChangeStream, startService, taskRow, waitUntil } from './localService.js';

describe('the tool endpoint through the SDK client', () => {
  let service;
  before(async () => {
    service = await startService();
  });
  after(async () => {
    await service?.stop();
  });

  async function connect(key) {
    const client = new Client({ name: 'endpoint-test', version: '1.0.0' });
    await client.connect(
      new StreamableHTTPClientTransport(endpointOf(service.url), {
        requestInit: { headers: { Authorization: `Bearer ${key}` } },
      }),
    );
    return client;
  }

  test('the SDK client lists the tools, adds and completes tasks, and a device sees both', async () => {
    const { session, auth, key } = await service.userWithKey('sdk@test.local');
    await service.seed(session.workspaceId, [taskRow('t-old', 'Return the library books')]);
    const stream = openChangeStream(service, auth);
    const client = await connect(key);
    try {
      const { tools } = await client.listTools();
      const names = tools.map((tool) => tool.name);
      for (const name of [
        'list_tasks',
        'search_tasks',
        'get_task',
        'add_task',
        'update_task',
        'complete_task',
      ]) {
        assert.ok(names.includes(name), `${name} is listed`);
      }
      assert.equal(tools.find((tool) => tool.name === 'add_task').inputSchema.type, 'object');

      const added = await client.callTool({
        name: 'add_task',
        arguments: { text: 'купить молоко завтра в 9 #дом', today: '2026-03-10' },
      });
      assert.notEqual(added.isError, true);
      const task = added.structuredContent.task;
      assert.equal(task.title, 'купить молоко');
      assert.equal(task.when, '2026-03-11');
      assert.deepEqual(task.tags, ['дом']);
      assert.deepEqual(JSON.parse(added.content[0].text).task, task);

      const completed = await client.callTool({ name: 'complete_task', arguments: { id: 't-old' } });
      assert.equal(completed.structuredContent.task.completed, true);

      const rows = await service.pulledRows(auth);
      assert.equal(rows.get(task.id).title, 'купить молоко');
      assert.deepEqual(rows.get(task.id).tags, ['дом']);
      assert.ok(rows.get('t-old').completedAt, 'the device sees the completion');
      await waitUntil(() => stream.changedEvents() >= 2, 'the change stream to tell of both changes');
    } finally {
      stream.close();
      await client.close();
    }
  });

  test('a read-only key reads but every writing tool is refused with the reason', async () => {
    const { key } = await service.userWithKey('reader@test.local', ['quoma.tasks.read']);
    const client = await connect(key);
    try {
      const listed = await client.callTool({ name: 'list_tasks', arguments: { list: 'inbox' } });
      assert.deepEqual(listed.structuredContent.tasks, []);
      await assert.rejects(
        client.callTool({ name: 'add_task', arguments: { title: 'No' } }),
        (error) => error.code === -32003 && /only read/.test(error.message),
      );
    } finally {
      await client.close();
    }
  });

  test('an unknown key cannot connect', async () => {
    await assert.rejects(connect(`cvq_${'0'.repeat(64)}`), /valid API key|401/);
  });
});
