import { getEngine, useAttachmentService } from '@core';

/** The bytes kept on this device: the account's file cache and the files that restores placed. */
export async function localDataBytes(): Promise<number> {
  const [cached, restored] = await Promise.all([
    useAttachmentService().localCacheBytes(),
    getEngine().ctx.db.localFiles.toArray(),
  ]);
  return restored.reduce((sum, file) => sum + (Number(file.size) || 0), cached);
}
