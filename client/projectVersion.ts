import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { openSourceLibraries } from './openSourceLibraries';

// The version is written once, in the root CMakeLists.txt's project(... VERSION x.y.z ...); the
// host's generated build settings and the client's build (vite.config.ts, vitest.config.ts) both
// read it from there.
const CMAKE_LISTS = fileURLToPath(new URL('../CMakeLists.txt', import.meta.url));

/** The x.y.z of the first project(... VERSION x.y.z ...) command of a CMake file's text. */
export function versionOfCMakeProject(text: string): string {
  const match = /^[ \t]*project[ \t]*\(([^)]*)\)/im.exec(text);
  const version = match?.[1] !== undefined ? /\bVERSION\s+(\d+\.\d+\.\d+)(?![.\w])/.exec(match[1]) : null;
  if (!version?.[1]) throw new Error('CMakeLists.txt names no project(... VERSION x.y.z ...)');
  return version[1];
}

/** The project's version, read from the root CMakeLists.txt. */
export function projectVersion(path: string = CMAKE_LISTS): string {
  return versionOfCMakeProject(readFileSync(path, 'utf8'));
}

/** The build-time constants the client's code reads through import.meta.env. */
export function buildDefines(): Record<string, string> {
  return {
    'import.meta.env.APP_VERSION': JSON.stringify(projectVersion()),
    // A JSON text: the test runner hands import.meta.env values over as text.
    'import.meta.env.OPEN_SOURCE_LIBRARIES': JSON.stringify(JSON.stringify(openSourceLibraries())),
  };
}
