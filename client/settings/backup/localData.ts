import { engineOf, useAttachmentService } from '@core';

/**
 * The bytes kept on this device: the account's file cache and the files that restores placed.
 * The sizes are read from the file table's size index, never the files themselves: a table of
 * restored files may hold hundreds of megabytes.
 */
export async function localDataBytes(): Promise<number> {
  const [cached, sizes] = await Promise.all([
    useAttachmentService().localCacheBytes(),
    engineOf(null).ctx.db.localFiles.orderBy('size').keys(),
  ]);
  return sizes.reduce<number>((sum, size) => sum + (Number(size) || 0), cached);
}
