import { describe, expect, it } from 'vitest';
import { fromBase64 } from '../util/base64';
import { SAVE_PIECE_BYTES } from './constants';
import { createHostBridge, type RawHost } from './hostBridge';
import { createSaveWriter } from './saveWriter';

interface SentCall {
  cmd: string;
  bytes: Uint8Array | null;
  answer(): void;
  refuse(reason: string): void;
}

/**
 * A host whose every answer the test gives, in whatever order it likes. With
 * `bodyRoad` it takes body calls, and keeps the bytes it is handed as they
 * are, the way the engine holds a request body until it is sent.
 */
function manualHost(bodyRoad = false) {
  const calls: SentCall[] = [];
  const call = (cmd: string, data: unknown) =>
    new Promise((resolve, reject) => {
      calls.push({
        cmd,
        bytes: typeof data === 'string' ? fromBase64(data) : data instanceof Uint8Array ? data : null,
        answer: () => resolve(null),
        refuse: (reason) => reject(reason),
      });
    });
  const raw: RawHost = {
    invoke: (cmd, args = {}) => call(cmd, args.data),
    transformCallback: () => 0,
    unregisterCallback: () => undefined,
  };
  if (bodyRoad) raw.invokeWithBody = (cmd, args, bodyArg) => call(cmd, args[bodyArg]);
  const writes = () => calls.filter((sent) => sent.cmd === 'backup_write');
  return { bridge: createHostBridge(raw), calls, writes };
}

/** Lets every promise reaction that is due run. */
function settled(): Promise<void> {
  return new Promise((done) => setTimeout(done, 0));
}

/** Distinct bytes, so a piece out of place shows. */
function bytes(length: number): Uint8Array {
  const made = new Uint8Array(length);
  for (let i = 0; i < length; i += 1) made[i] = (i * 7 + (i >> 10)) & 0xff;
  return made;
}

function joined(pieces: Array<Uint8Array | null>): Uint8Array {
  const all = new Uint8Array(pieces.reduce((sum, piece) => sum + (piece?.length ?? 0), 0));
  let offset = 0;
  for (const piece of pieces) {
    all.set(piece ?? new Uint8Array(0), offset);
    offset += piece?.length ?? 0;
  }
  return all;
}

describe('save writer pieces in flight', () => {
  it('keeps at most the window on its way, sends pieces in order and commits after the last answer', async () => {
    const host = manualHost();
    const writer = createSaveWriter(host.bridge, 'w', 3);
    const content = bytes(SAVE_PIECE_BYTES * 5 + 10);
    const written = writer.write(content);
    await expect.poll(() => host.writes().length).toBe(3);

    host.writes()[0]!.answer();
    await expect.poll(() => host.writes().length).toBe(4);
    host.writes()[2]!.answer();
    host.writes()[1]!.answer();
    await written;
    expect(host.writes()).toHaveLength(5);

    const closing = writer.close();
    await expect.poll(() => host.writes().length).toBe(6);
    host.writes().forEach((call) => call.answer());
    await expect.poll(() => host.calls.at(-1)?.cmd).toBe('backup_finish');
    host.calls.at(-1)!.answer();
    await expect(closing).resolves.toBe(true);

    expect(host.writes().map((call) => call.bytes?.length)).toEqual([
      ...Array<number>(5).fill(SAVE_PIECE_BYTES),
      10,
    ]);
    expect(Buffer.from(joined(host.writes().map((call) => call.bytes))).equals(content)).toBe(true);
  });

  it('reports the first failing piece even when a later one fails first, and sends nothing after', async () => {
    const host = manualHost();
    const writer = createSaveWriter(host.bridge, 'w', 4);
    const written = writer.write(bytes(SAVE_PIECE_BYTES * 8));
    written.catch(() => undefined);
    await expect.poll(() => host.writes().length).toBe(4);

    host.writes()[3]!.refuse('backup-writer-closed');
    await settled();
    // Room opened, but a piece failed: nothing more is sent.
    expect(host.writes()).toHaveLength(4);
    host.writes()[2]!.refuse('backup-write-failed');
    host.writes()[0]!.answer();
    host.writes()[1]!.answer();
    await expect(written).rejects.toBe('backup-write-failed');
    await expect(writer.write(bytes(1))).rejects.toBe('backup-write-failed');
    await expect(writer.close()).rejects.toBe('backup-write-failed');
    expect(host.writes()).toHaveLength(4);
    expect(host.calls.some((call) => call.cmd === 'backup_finish')).toBe(false);
  });

  it('aborts only once the pieces on their way are answered', async () => {
    const host = manualHost();
    const writer = createSaveWriter(host.bridge, 'w', 4);
    await writer.write(bytes(SAVE_PIECE_BYTES * 2));
    const aborted = writer.abort();
    await settled();
    expect(host.calls.map((call) => call.cmd)).toEqual(['backup_write', 'backup_write']);

    host.writes()[1]!.answer();
    host.writes()[0]!.refuse('backup-write-failed');
    await expect.poll(() => host.calls.at(-1)?.cmd).toBe('backup_abort');
    host.calls.at(-1)!.answer();
    await expect(aborted).resolves.toBeUndefined();
  });

  it('waits for a full window before taking more, so memory stays bounded', async () => {
    const host = manualHost();
    const writer = createSaveWriter(host.bridge, 'w', 2);
    let taken = 0;
    const chunk = bytes(SAVE_PIECE_BYTES / 2);
    const writes = Array.from({ length: 8 }, () => writer.write(chunk).then(() => (taken += 1)));
    await expect.poll(() => host.writes().length).toBe(2);
    // Two pieces sent, a third gathered and waiting for room: the chunks after it wait.
    expect(taken).toBe(5);

    host.writes()[0]!.answer();
    await expect.poll(() => host.writes().length).toBe(3);
    host.writes().forEach((call) => call.answer());
    await expect.poll(() => host.writes().length).toBe(4);
    host.writes().forEach((call) => call.answer());
    await Promise.all(writes);
    expect(taken).toBe(8);
  });

  it('hands the body road each piece as bytes of its own, which later pieces leave as they were', async () => {
    const host = manualHost(true);
    const writer = createSaveWriter(host.bridge, 'w', 4);
    const content = bytes(SAVE_PIECE_BYTES * 3 + 500);
    for (let start = 0; start < content.length; start += 65_536) {
      await writer.write(content.subarray(start, start + 65_536));
    }
    const closing = writer.close();
    await expect.poll(() => host.writes().length).toBe(4);
    host.writes().forEach((sent) => sent.answer());
    await expect.poll(() => host.calls.at(-1)?.cmd).toBe('backup_finish');
    host.calls.at(-1)!.answer();
    await expect(closing).resolves.toBe(true);

    expect(host.writes().map((sent) => sent.bytes?.length)).toEqual([
      SAVE_PIECE_BYTES,
      SAVE_PIECE_BYTES,
      SAVE_PIECE_BYTES,
      500,
    ]);
    expect(Buffer.from(joined(host.writes().map((sent) => sent.bytes))).equals(content)).toBe(true);
  });
});
