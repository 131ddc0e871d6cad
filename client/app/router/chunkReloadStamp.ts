/** The tab's stamp of the last forced reload after a failed module load, shared by both reload rules. */
export const CHUNK_RELOAD_KEY = 'quoma.chunkReloadAt';
export const CHUNK_RELOAD_INTERVAL_MS = 60_000;
