import { describe, expect, it } from 'vitest';
import { installFakeAccountPort, resetFileServices, useStoreEngines } from '@core/testing';
import { localDataBytes } from './localData';

const newEngine = useStoreEngines();

describe('localDataBytes', () => {
  it('adds the sizes of the restored files, counting equal sizes each time', async () => {
    resetFileServices();
    installFakeAccountPort();
    const engine = newEngine();
    const file = (id: string, size: number) => ({
      id,
      buffer: new ArrayBuffer(size),
      mime: 'application/octet-stream',
      checksum: id,
      size,
    });
    await engine.ctx.db.localFiles.bulkPut([file('a', 300), file('b', 300), file('c', 1_000)]);
    expect(await localDataBytes()).toBe(1_600);
  });
});
