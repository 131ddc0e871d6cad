/** A refused sync or file URL request, or a push that cannot be cut into batches. */
export class SyncHttpError extends Error {
  override readonly name = 'SyncHttpError';

  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}
