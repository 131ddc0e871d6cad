// The public surface of the account, session and sync folder. Other folders import only this.
export { buildSettings, readBuildSettings, DEFAULT_API_BASE } from './config';
export type { BuildSettings, BuildEnvironment } from './config';
export {
  initNativeSession,
  hasNativeSession,
  rememberNativeSession,
  clearNativeSession,
  createNativeSessions,
  NativeSession,
} from './session/nativeSession';
export type { NativeSessionCredential, NativeSessions, FetchFunction } from './session/nativeSession';
export {
  debugLog,
  useDebugLog,
  setDebugEnabled,
  clearDebugLog,
  exportDebugLog,
  createDebugLog,
} from './diagnostics/debugLog';
export type { DebugLog, DebugLogEntry, DebugLevel, DebugData, DebugLogState } from './diagnostics/debugLog';
