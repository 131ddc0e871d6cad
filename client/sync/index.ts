// The public surface of the account, session and sync folder. Other folders import only this.
// Importing it installs the page's account port for the core.
import { installAccountPort } from '@core';
import { createAccountPort } from './accountPort';
import { useSession } from './session/session';
import { trackUsage } from './usage/usage';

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
  createSession,
  useSession,
  carriesSession,
  createSignInOutcomes,
  apiBase,
  sessionFetch,
  onBeforeSignOut,
  runSignOutHooks,
  consentRequired,
  verifyError,
  minimumAge,
} from './session/session';
export type {
  Session,
  CreateSessionOptions,
  ConsentRequest,
  VerifyError,
  VerifyExtra,
  ProfileChanges,
  FeedbackReport,
  SessionEnvironment,
  SignInOutcomes,
} from './session/session';
export type {
  SessionState,
  SessionStatus,
  Workspace,
  WorkspaceMember,
  UsageRecords,
} from './session/sessionState';
export type {
  WorkspaceApi,
  WorkspaceInvite,
  InviteLink,
  InviteLinkOptions,
  InviteRole,
  LinkRole,
  DeleteOutcome,
  CreateWorkspaceRequest,
} from './session/workspaceApi';
export { joinLinkFor, JOIN_LINK_SCHEME } from './session/joinLink';
export { createSignOutHooks } from './session/signOutHooks';
export type { SignOutHook, SignOutHooks } from './session/signOutHooks';
export { createDebouncedQueue } from './session/debouncedQueue';
export type { DebouncedQueue } from './session/debouncedQueue';

export { SyncHttpError } from './transport/syncHttpError';
export { splitSyncBatches, PUSH_TABLE_ORDER } from './transport/splitSyncBatches';
export { HttpSyncTransport, INVALID_PULL_ANSWER } from './transport/httpSyncTransport';
export type { HttpSyncTransportOptions } from './transport/httpSyncTransport';
export { HttpAttachmentTransport, HttpAssetTransport } from './transport/fileUrlTransports';
export type { HttpClientOptions } from './transport/httpOptions';
export { fileUrlClientsFor, createAccountPort } from './accountPort';

export {
  favoritesFor,
  isFavorite,
  toggleFavorite,
  moveFavorite,
  replaceFavorites,
  favoritesKeyFor,
  createFavoriteStore,
} from './prefs/favorites';
export type { FavoriteRef, FavoriteKind, FavoriteStore } from './prefs/favorites';
export { useFavorites, areaColor } from './prefs/useFavorites';
export { useAssignments } from './assignments/useAssignments';
export type { AssignmentRow, Assignments, AssignmentsOptions } from './assignments/useAssignments';
export type { Favorites, FavoriteRow } from './prefs/useFavorites';
export { useWorkMounts, setWorkMount, replaceWorkMounts, createWorkMountStore } from './prefs/workMounts';
export type { WorkMountStore } from './prefs/workMounts';
export { mountedScopeIds, useMountedScopes, writableScopes } from './driver/scopes';
export type { MountedScopes, MountedScopesOptions } from './driver/scopes';
export { useSyncStatus } from './driver/syncStatus';
export type { SyncPhase, SyncStatus } from './driver/syncStatus';
export { requestLeadership } from './driver/leadership';
export { FetchEventSource, openChangeStream } from './driver/changeStream';
export type { ChangeStream } from './driver/changeStream';
export { finishPendingSync, requestSyncRetry, useSyncDriver } from './driver/syncDriver';
export { default as SyncNotice } from './driver/SyncNotice.vue';
export type { SyncDriver, SyncDriverOptions, SyncMessage } from './driver/syncDriver';
export { createScopeSync } from './driver/scopeSync';
export type { ScopeSync, ScopeSyncDependencies } from './driver/scopeSync';
export { purgeRevokedScopes } from './driver/purge';
export {
  isAttachmentDeletedError,
  tombstoneAttachmentLocally,
  useUploadDriver,
} from './uploads/uploadDriver';
export type { UploadDriverOptions } from './uploads/uploadDriver';
export type { ScopeAttachments, UploadingService, UploadStatusWriter } from './uploads/attachmentUploads';

export {
  usageState,
  initUsage,
  startAccountUsage,
  trackUsage,
  trackEvent,
  trackItemCreated,
  trackStoreActions,
  setUsagePlaceProvider,
  setUsageEnabled,
  isUsageSessionIdle,
  flushUsage,
  useUsageTracking,
  createUsage,
} from './usage/usage';
export type { Usage, UsageState, UsageWiringOptions } from './usage/usage';
export { createUsageTracker } from './usage/tracker';
export type { UsageTracker, UsageTrackerOptions, UsageEvent } from './usage/tracker';
export { validateUsageEvent, sanitizeEventContext, EVENT_ITEM_TYPES } from './usage/schema';
export { isDeployedBuild, usageRuntime } from './usage/deployedBuild';

export {
  debugLog,
  useDebugLog,
  setDebugEnabled,
  clearDebugLog,
  exportDebugLog,
  createDebugLog,
} from './diagnostics/debugLog';
export type { DebugLog, DebugLogEntry, DebugLevel, DebugData, DebugLogState } from './diagnostics/debugLog';

installAccountPort(createAccountPort({ session: useSession, trackUsage }));

export { answerMoveConfirm, askMoveConfirm, pendingMoveConfirm } from './moveConfirm';
export type { MoveConfirmRequest, PendingMoveConfirm } from './moveConfirm';
export { useSharedMoves } from './useSharedMoves';
export type { MovableTable, SharedMoveOptions, SharedMoves, SharedMoveScreen } from './useSharedMoves';

export { useIdentity, createIdentity, localUserId, localUserIdOf, LOCAL_USER_ID_KEY } from './gate/identity';
export type { Identity } from './gate/identity';
export {
  authRequired,
  isAuthRequired,
  gateShownFor,
  createSessionGate,
  useSessionGate,
  SIGNED_IN_MARKER_KEY,
  SESSION_FALLBACK_MS,
} from './gate/gate';
export type { AuthRuleInputs, SessionGate, SessionGateOptions } from './gate/gate';
export { useAccountSwitch, FINAL_SYNC_TIMEOUT_MS } from './accountSwitch';
export type { AccountSwitchOptions } from './accountSwitch';
export { default as SignInPanel } from './signin/SignInPanel.vue';
export { default as OtpInput } from './signin/OtpInput.vue';
export { default as NewAccountStep } from './signin/NewAccountStep.vue';
export { SIGN_IN_DEPENDENCIES } from './signin/signInDependencies';
export type { SignInDependencies, SignInSession } from './signin/signInDependencies';
export { isValidEmail } from './signin/emailRule';
export { birthDateOf, monthNames } from './signin/birthDate';
export { COUNTRY_CODES, countryOptions } from './signin/countries';
export type { CountryOption } from './signin/countries';
export { legalLinks, siteLanguage } from './legalLinks';
export { useJoin } from './join/useJoin';
export { useShareRoot } from './share/useShareRoot';
export type { ShareRoot, ShareRootContext, ShareRootState, ShareSession } from './share/useShareRoot';
export { default as ShareRootDialog } from './share/ShareRootDialog.vue';
export type { Join, JoinPhase } from './join/useJoin';
/** The screen of the route that accepts an invite link, loaded on first use. */
export const loadJoinScreen = () => import('./join/JoinScreen.vue');
export type { LegalLinks } from './legalLinks';
