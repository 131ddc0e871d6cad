// The program on standard input and output, driven by the official SDK's client.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { startService, taskRow } from './localService.js';

const program = fileURLToPath(new URL('../bin/corvane-mcp.js', import.meta.url));

describe('the stdio program', () => {
  let service;
  before(async () => {
    service = await startService();
  });
  after(async () => {
    await service?.stop();
  });

  function clientOf(env) {
    const client = new Client({ name: 'stdio-test', version: '1.0.0' });
    const transport = new StdioClientTransport({
      command: process.execPath,
      args: [program],
      env: { PATH: process.env.PATH ?? '', ...env },
      stderr: 'pipe',
    });
    return { client, connected: client.connect(transport) };
  }

  test('through the program an assistant adds and completes tasks that a device then sees', async () => {
    const { session, auth, key } = await service.userWithKey('stdio@test.local');
    await service.seed(session.workspaceId, [taskRow('t-old', 'Water the plants')]);
    const { client, connected } = clientOf({ CORVANE_URL: service.url, CORVANE_API_KEY: key });
    try {
      await connected;
      const { tools } = await client.listTools();
      assert.ok(tools.some((tool) => tool.name === 'add_task'));
      const added = await client.callTool({
        name: 'add_task',
        arguments: { text: 'купить молоко завтра в 9 #дом', today: '2026-03-10' },
      });
      const task = added.structuredContent.task;
      assert.equal(task.title, 'купить молоко');
      await client.callTool({ name: 'complete_task', arguments: { id: 't-old' } });
      const rows = await service.pulledRows(auth);
      assert.deepEqual(rows.get(task.id).tags, ['дом']);
      assert.ok(rows.get('t-old').completedAt);
    } finally {
      await client.close();
    }
  });

  test("a request the service refuses is answered with the service's reason", async () => {
    const { client, connected } = clientOf({
      CORVANE_URL: service.url,
      CORVANE_API_KEY: `cvq_${'1'.repeat(64)}`,
    });
    try {
      await assert.rejects(connected, /valid API key/);
    } finally {
      await client.close();
    }
  });

  test('without a usable key the program stops at once and never echoes the key', () => {
    for (const [key, expected] of [
      ['', /CORVANE_API_KEY is not set/],
      ['sk-secret-value', /not a Corvane key/],
    ]) {
      const run = spawnSync(process.execPath, [program], {
        env: { PATH: process.env.PATH ?? '', CORVANE_API_KEY: key },
        input: '',
        encoding: 'utf8',
      });
      assert.equal(run.status, 2);
      assert.match(run.stderr, expected);
      if (key !== '') assert.ok(!run.stderr.includes(key));
    }
  });
});
