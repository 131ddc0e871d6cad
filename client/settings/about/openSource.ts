/** The open-source libraries the client includes, as the build read them from its dependencies. */
import type { OpenSourceLibrary } from '../../openSourceLibraries';

declare global {
  interface ImportMetaEnv {
    /** Set by the build (client/openSourceLibraries.ts), as JSON. */
    readonly OPEN_SOURCE_LIBRARIES: string;
  }
}

export type { OpenSourceLibrary };
export const OPEN_SOURCE_LIBRARIES: readonly OpenSourceLibrary[] = Object.freeze(
  JSON.parse(import.meta.env.OPEN_SOURCE_LIBRARIES) as OpenSourceLibrary[],
);
