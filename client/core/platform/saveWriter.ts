import { SAVE_PIECE_BYTES, SAVE_PIECES_IN_FLIGHT } from './constants';
import type { HostBridge } from './hostBridge';
import type { SaveWriter } from './types';

/** A piece's failure and its place in the file, so the first one is the one reported. */
interface PieceFailure {
  index: number;
  error: unknown;
}

/**
 * The desktop save writer. Bytes are gathered into pieces of
 * SAVE_PIECE_BYTES (the last one shorter) whatever the sizes of the chunks
 * handed in, and each piece goes to the host as its bytes with backup_write
 * (a request body where the host takes one, so the page never encodes it)
 * while up to `piecesInFlight` pieces are on their way: the host writes them
 * in the order they were sent and answers each once it is written. `write` resolves
 * once its bytes are taken, waiting while the window is full, so memory stays
 * within one piece being gathered and the pieces on their way. The first
 * failing piece stops the sending: every later `write` and `close` rejects
 * with its code. `close` sends the rest, waits for every answer, then commits.
 * Calls run one after another in the order they were made.
 */
export function createSaveWriter(
  bridge: HostBridge,
  id: string,
  piecesInFlight = SAVE_PIECES_IN_FLIGHT,
): SaveWriter {
  let gathered = new Uint8Array(SAVE_PIECE_BYTES);
  let filled = 0;
  let sentPieces = 0;
  let closed = false;
  const inFlight = new Set<Promise<void>>();
  let failure: PieceFailure | undefined;
  let queue: Promise<unknown> = Promise.resolve();

  function inTurn<T>(operation: () => Promise<T>): Promise<T> {
    const turn = queue.then(operation);
    queue = turn.catch(() => undefined);
    return turn;
  }

  async function settleAll(): Promise<void> {
    while (inFlight.size > 0) await Promise.all(inFlight);
  }

  async function raiseFailure(): Promise<void> {
    if (failure === undefined) return;
    // A later piece may answer first: the one reported is the first that failed.
    await settleAll();
    throw failure.error;
  }

  async function sendGathered(): Promise<void> {
    while (inFlight.size >= piecesInFlight && failure === undefined) await Promise.race(inFlight);
    await raiseFailure();
    const index = sentPieces;
    sentPieces += 1;
    // The piece's bytes are the host's once sent: the next piece is gathered in a buffer of its own.
    const data = gathered.subarray(0, filled);
    gathered = new Uint8Array(SAVE_PIECE_BYTES);
    filled = 0;
    const answered: Promise<void> = bridge.invoke('backup_write', { id, data }).then(
      () => {
        inFlight.delete(answered);
      },
      (error: unknown) => {
        inFlight.delete(answered);
        if (failure === undefined || index < failure.index) failure = { index, error };
      },
    );
    inFlight.add(answered);
  }

  async function write(bytes: Uint8Array): Promise<void> {
    await raiseFailure();
    if (closed) {
      // Nothing is gathered any more: the host answers for the closed writer.
      for (let start = 0; start === 0 || start < bytes.length; start += SAVE_PIECE_BYTES) {
        await bridge.invoke('backup_write', { id, data: bytes.subarray(start, start + SAVE_PIECE_BYTES) });
      }
      return;
    }
    let start = 0;
    while (start < bytes.length) {
      const taken = Math.min(bytes.length - start, SAVE_PIECE_BYTES - filled);
      gathered.set(bytes.subarray(start, start + taken), filled);
      filled += taken;
      start += taken;
      if (filled === SAVE_PIECE_BYTES) await sendGathered();
    }
  }

  async function close(): Promise<boolean> {
    await raiseFailure();
    if (!closed) {
      closed = true;
      if (filled > 0) await sendGathered();
      await settleAll();
      await raiseFailure();
    }
    await bridge.invoke('backup_finish', { id });
    return true;
  }

  async function abort(): Promise<void> {
    closed = true;
    filled = 0;
    // The pieces on their way are answered first, so none reaches the host after the abort.
    await settleAll();
    await bridge.invoke('backup_abort', { id });
  }

  return {
    write: (bytes) => inTurn(() => write(bytes)),
    close: () => inTurn(close),
    abort: () => inTurn(abort),
  };
}
