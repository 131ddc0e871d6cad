/**
 * The client core's public surface. Code outside client/core imports the
 * core only through this file, as `@core`; tests and benchmarks find the
 * fakes, fixtures and test hooks in core/testing/.
 *
 * One write path: screens and components change data through the Pinia
 * stores (`useItemsStore().complete(id)`, `useProjectsStore().create(...)`),
 * which read the installed engine and reload when it changes. The operation
 * functions exported below (createItem, updateProject, removeRecords, ...)
 * are the stores' implementation; only code that works on an engine of its
 * own (sync, adoption, the engines of shared workspaces) calls them with that
 * engine. Nothing outside the core writes to a database or a bus directly.
 *
 * Inside the core the layers point one way: model, kernel, util <- db, repo
 * <- engine <- ops <- stores (lint enforces the whole order).
 */

// Records, tables and their rules
export type {
  ActionRecord,
  ActivityEvent,
  ActivityOp,
  ActivitySubjectType,
  Area,
  Asset,
  Attachment,
  Comment,
  CommandDescriptor,
  DateKey,
  EmbeddedReminder,
  FieldChange,
  FileStatus,
  Heading,
  IsoTime,
  Item,
  ItemLink,
  ItemPriority,
  JsonObject,
  JsonPrimitive,
  JsonValue,
  LocalFile,
  MetaEntry,
  OpaqueRow,
  OutboxTicket,
  PersonalReminder,
  Project,
  RecurrenceFrequency,
  RecurrenceRule,
  ReminderAnchor,
  Revision,
  RevisionReason,
  RevisionSourceTable,
  RichTextDoc,
  RichTextMark,
  RichTextNode,
  RowBookkeeping,
  SyncedRow,
} from './model/records';
export { ALL_TABLES, isSyncedTable, RECOVERY_TABLES, SYNCED_TABLES } from './model/tables';
export type { RecoveryTableName, SyncedTableName, TableName } from './model/tables';
export {
  hasIdForm,
  isStrictInstant,
  isValidPersonalReminder,
  MAX_REMINDER_OFFSET_MINUTES,
} from './model/reminderRules';

// Dates, order keys, item types, workflows and placement
export {
  addDaysToKey,
  dateKeyInZone,
  dateKeyToIso,
  dateKeyToLocalDate,
  dateKeyToZonedMidnight,
  isDateKey,
  localDateKey,
  toDateKey,
  zonedParts,
  zoneOffsetMs,
} from './kernel/dateKeys';
export type { ZonedParts } from './kernel/dateKeys';
export {
  midpointKey,
  ORDER_KEY_DIGITS,
  orderKeyAfter,
  orderKeyBetween,
  orderKeyForPlacement,
} from './kernel/orderKeys';
export { Registry } from './kernel/registry';
export {
  BUILTIN_ITEM_TYPES,
  createItemTypeRegistry,
  DEFAULT_ITEM_TYPE,
  isActionableType,
  itemTypeRegistry,
  itemTypesForLevel,
} from './kernel/itemTypes';
export type { InterfaceLevel, ItemType } from './kernel/itemTypes';
export {
  BUILTIN_WORKFLOWS,
  createWorkflowRegistry,
  DEFAULT_WORKFLOW_ID,
  doneStateOf,
  initialStateOf,
  normalizeWorkflowId,
  workflowRegistry,
} from './kernel/workflows';
export type { WorkflowDefinition, WorkflowState, WorkflowStateKind } from './kernel/workflows';
export {
  belongsToToday,
  dueDayOf,
  isDescendant,
  isEveningItem,
  isInbox,
  isOverdue,
  isTopLevelIn,
  momentOf,
  parkedProjectIds,
  startDayOf,
  validHeadingId,
} from './kernel/predicates';
export type { DatedItem, Moment, ParentLinked } from './kernel/predicates';

// Utilities
export {
  compactJson,
  copyOwn,
  deepCopy,
  deepEqual,
  hasOwn,
  isPlainObject,
  overlayOwn,
  setOwn,
  UNSAFE_MEMBER_NAMES,
  withoutUnsafeMembers,
} from './util/json';
export { randomUuid, sha256Hex, sha256HexAsync, uuidFromRandomBytes } from './util/crypto';
export { SystemClock, systemClock } from './util/clock';
export type { Clock } from './util/clock';
export { UlidSource } from './util/ulid';
export type { IdSource } from './util/ulid';
export { withNamedLock } from './util/locks';
export type { NamedLockManager } from './util/locks';
export { fromBase64, toBase64 } from './util/base64';

// Databases and repositories
export { CURRENT_SCHEMA_VERSION, DEFAULT_DATABASE_NAME, LocalDatabase } from './db/localDatabase';
export { BlobDatabase, blobDbNameFor, DEFAULT_BLOB_DATABASE_NAME } from './db/blobDatabase';
export type { BlobRecord } from './db/blobDatabase';
export { EDIT_REVISION_SPAN_MS } from './repo/revisions';
export type { RevisionSource } from './repo/revisions';
export { ActionLog } from './repo/actionLog';
export { isLive, Repository, sortByText } from './repo/repositories';
export type {
  ActivityRepository,
  AreaRepository,
  AssetRepository,
  AttachmentRepository,
  CommentRepository,
  HeadingRepository,
  ItemRepository,
  ProjectRepository,
  Repositories,
  RepositoryOptions,
} from './repo/repositories';

// Engines, the command bus and activity
export { createEngine } from './createEngine';
export { createEngineSlot, getEngine, setEngine } from './engine/engine';
export type { AppEngine, EngineOptions, EngineSlot } from './engine/engine';
export { createEngineContext } from './engine/context';
export type { EngineContext, EngineContextOptions, MutationJob } from './engine/context';
export { CommandBus, createHistoryCounters, HistoryRollbackError } from './engine/commandBus';
export type {
  ActivityRecorder,
  ChangeListener,
  Command,
  CommandBusOptions,
  HistoryCounters,
  IdentitySource,
  OperationResource,
} from './engine/commandBus';
export { changedIdsOf } from './engine/changeNotice';
export type { ChangeNotice, ChangeSource } from './engine/changeNotice';
export type { CommandHandler, CommandNoun, RowTableName } from './engine/handlers';
export { ACTIVITY_FIELDS, activityChanges, deriveActivity } from './engine/activity';
export type { ActivityAction, ActivityStamp, DerivedActivity } from './engine/activity';

// Operations (the stores' implementation)
export {
  addReminder,
  assignItem,
  completeItem,
  createItem,
  deviceTimeZone,
  linkItem,
  removeItem,
  removeReminder,
  reorderItem,
  scheduleItem,
  setEvening,
  setRecurrence,
  setSomeday,
  uncompleteItem,
  unlinkItem,
  updateItem,
} from './ops/items';
export type { ItemPatch, MutationOptions, NewItemInput } from './ops/items';
export { warmLoosePlacement } from './ops/itemPlacement';
export { itemWriter } from './ops/itemWriter';
export type { ItemWriter, WriteOptions } from './ops/itemWriter';
export {
  changeProjectWorkflow,
  completeProject,
  convertHeadingToProject,
  createArea,
  createHeading,
  createProject,
  headingItems,
  migrateLegacyWorkflows,
  moveArea,
  moveHeading,
  moveProject,
  removeArea,
  removeHeadingKeepingItems,
  removeHeadingWithItems,
  removeProject,
  reorderArea,
  reorderProject,
  setItemHeading,
  setProjectArea,
  uncompleteProject,
  updateArea,
  updateHeading,
  updateProject,
} from './ops/containers';
export type { ItemHeadingOptions, NewArea, NewHeading, NewProject, StateMap } from './ops/containers';
export {
  addComment,
  createAttachment,
  deleteAttachment,
  deleteComment,
  editComment,
  removeIcon,
  restoreTextRevision,
  setIcon,
} from './ops/rows';
export type { IconOwner, NewAttachment, NewComment, NewIcon } from './ops/rows';
export type { CommandFlags } from './ops/rowCommands';
export { removeRecord, removeRecords, restoreDeleted } from './ops/recovery';
export type { RecordRef, RecoveryEntry } from './ops/recovery';
export { readDeletedRows, TRASH_TABLES } from './ops/trash';
export type { DeletedRow, DeletedRows, TrashTableName } from './ops/trash';
export {
  MAX_RECURRENCE_STEPS,
  nextOccurrence,
  nextSeriesDates,
  occurrenceStepsAfter,
  ruleZone,
  withAnchorDefaults,
} from './ops/recurrence';
export type { SeriesDates, WallParts } from './ops/recurrence';
export {
  isValidLink,
  LINK_PRODUCTS,
  normalizeLinks,
  parseProductLink,
  PRODUCT_BASE_ADDRESSES,
  resolveProductLink,
} from './ops/links';
export type { LinkProductId, ProductBaseAddresses, ProductLink } from './ops/links';
export { seedStarterContent, seedStarterIfEmpty } from './ops/starter';
export type { SeededContent, StarterContent, StarterTask } from './ops/starter';

// Stores: the screens' one way to read and write
export { coalesceRuns, isDatabaseClosed } from './stores/tableState';
export { useAreasStore } from './stores/areas';
export { useAssetsStore } from './stores/assets';
export { storageUsageOf, useAttachmentsStore } from './stores/attachments';
export type { StorageUsage } from './stores/attachments';
export { useCommentsStore } from './stores/comments';
export { useHeadingsStore } from './stores/headings';
export { useItemsStore } from './stores/items';
export type { ProjectProgress } from './stores/items';
export { useItemWriter } from './stores/useItemWriter';
export type { ScopedItemWriter } from './stores/useItemWriter';
export { useProjectsStore } from './stores/projects';

// Personal reminders, their feed and the host's toast schedule
export {
  DEVICE_STORAGE_UNAVAILABLE,
  INVALID_REMINDER,
  PERSONAL_WORKSPACE_UNAVAILABLE,
  personalEngine,
  putPersonalReminder,
  reminderTime,
  removePersonalReminder,
  scopeIdOf,
} from './reminders/personal';
export type { NewPersonalReminder, PutReminderOptions } from './reminders/personal';
export {
  reminderClock,
  reminderFeedError,
  reminderFeedItems,
  reminderScheduleFailed,
  reminderScopeIds,
  remindersSuspended,
} from './reminders/feedState';
export type { ReminderFeedItem } from './reminders/feedState';
export { refreshReminderFeed, usePersonalReminderFeed } from './reminders/feed';
export type { PersonalReminderFeed } from './reminders/feed';
export { useItemReminders } from './reminders/itemReminders';
export type { ItemReminder, ItemReminders } from './reminders/itemReminders';
export {
  ensureNotificationPermission,
  registerPushSubscription,
  useDeviceNotifications,
} from './reminders/deviceNotifications';
export type { DeviceNotifications, ReminderDelivery } from './reminders/deviceNotifications';
export { resetScheduledNotifications, runNotificationOp } from './reminders/notificationOps';
export { useReminderToasts } from './reminders/reminderToasts';
export { completionTarget, undoHostCompletions, writeHostCompletions } from './reminders/hostCompletions';
export type { CompletionTarget, HostCompleted } from './reminders/hostCompletions';
export type { ReminderToast, ReminderToastDependencies, ReminderToasts } from './reminders/reminderToasts';
export {
  itemPath as reminderItemPath,
  reconcileReminderToasts,
  SCHEDULE_REJECTED,
  TEST_NOTIFICATION_ID,
  toastSignature,
} from './reminders/reconcile';
export type { ReconcileOptions, ScheduledMap } from './reminders/reconcile';

// The inbox of server notifications
export { createNotificationInbox, useNotificationInbox } from './notifications/inbox';
export type {
  InboxDependencies,
  NotificationInbox,
  NotificationInboxItem,
  NotificationInboxState,
} from './notifications/inbox';

// Texts: quick dates, repeat phrases, capture lines and rich text
export { parseQuickDate, parseSomeday, quickDateToIso } from './text/quickDate';
export type { QuickDateResult, SomedayResult } from './text/quickDate';
export type { TimeOfDay } from './text/timeRules';
export { parseRecurrencePhrase } from './text/recurrencePhrase';
export type { RecurrencePhrase } from './text/recurrencePhrase';
export { cleanCaptureTitle, keepLeadingCapital } from './text/titleCleaning';
export {
  dateKeyOf,
  formatMinutes,
  inAnHourIso,
  isSameLocalDay,
  nextMonthKey,
  nextWeekKey,
  parseDateKey,
  todayKey,
  tomorrowKey,
  weekdayName,
  weekendKey,
} from './text/dayChoices';
export type { Instant } from './text/dayChoices';
export {
  captureTypeOf,
  classifyLine,
  detectItemType,
  splitCaptureLines,
  stripTypePrefix,
} from './text/classify';
export type { ClassifiedLine, DetectedItemType, DetectedType } from './text/classify';
export {
  ATTACHMENT_SRC_PREFIX,
  bodyReferencesAttachment,
  MAX_RICH_TEXT_DEPTH,
  richTextExcerpt,
  richTextToMarkdown,
  richTextToPlain,
} from './text/richText';

// Sync over one database
export {
  CURSOR_STUCK_MESSAGE,
  SYNC_CURSOR_KEY,
  SYNC_EPOCH_KEY,
  SYNC_TABLE_SIGNATURE,
  SYNC_TABLES_KEY,
  SyncEngine,
} from './sync/syncEngine';
export type { CollectedOutbox, SyncEngineOptions, SyncLog } from './sync/syncEngine';
export type {
  SyncChange,
  SyncEpoch,
  SyncPullResult,
  SyncPushRequest,
  SyncPushResult,
  SyncRunResult,
  SyncTransport,
} from './sync/types';

// Accounts, their databases and the engines of shared workspaces
export {
  ACCOUNT_STORAGE_KEY,
  accountKeyFor,
  ANON_ACCOUNT,
  ANON_CLAIM_STORAGE_KEY,
  currentAccountKey,
  currentWorkspaceId,
  dbNameFor,
  deviceStorage,
  isWorkspaceKey,
  perAccountStorageKey,
  personalWorkspaceId,
  readAccountKey,
  readStored,
  setCurrentAccountKey,
  userAccountKey,
  workspaceAccountKey,
  writeAccountKey,
  writeStored,
} from './accounts/accountKeys';
export type { AccountKey } from './accounts/accountKeys';
export {
  ADOPT_LOCK_NAME,
  ADOPTED_FROM_META_KEY,
  adoptAnonymousData,
  adoptUserData,
  copyDatabase,
} from './accounts/adoption';
export type { AdoptionOptions } from './accounts/adoption';
export {
  closeScopeEngine,
  createScopeEngineRegistry,
  engineForScope,
  engineOf,
  listScopeEngines,
} from './accounts/scopeEngines';
export type { EngineMaker, ScopeEngineRegistry } from './accounts/scopeEngines';

// Local files
export {
  BlobCache,
  blobKey,
  DEFAULT_BLOB_CACHE_BYTES,
  DEFAULT_BLOB_TYPE,
  localFileBlob,
  THUMB_SUFFIX,
} from './files/blobCache';
export type {
  BlobCacheOptions,
  BlobFallback,
  BlobLog,
  BlobLogLevel,
  BlobLogScope,
  BlobVariant,
} from './files/blobCache';
export type {
  AssetUrlTransport,
  AttachmentUrlTransport,
  AttachmentVariant,
  DownloadTarget,
  UploadTarget,
} from './files/urlTransports';
export { AttachmentService, DISCARD_FAILED, typedVariant } from './files/attachmentService';
export type {
  AttachmentLog,
  AttachmentLogLevel,
  AttachmentLogScope,
  AttachmentServiceOptions,
  DownloadOptions,
  RunMutation,
  UploadOptions,
} from './files/attachmentService';
export { AssetService } from './files/assetService';
export type { AssetServiceOptions } from './files/assetService';
export {
  forgetScopeAttachmentService,
  nativeTransfers,
  scopeAttachmentService,
  scopeBlobDbName,
  useAssetService,
  useAttachmentService,
} from './files/services';
export { fetchBytes, fetchPut, putWithProgress } from './files/byteTransfer';
export type {
  FetchFunction as ByteFetchFunction,
  NativeTransferFunctions,
  ProgressListener,
  ProgressRequestFactory,
} from './files/byteTransfer';
export {
  CHECKSUM_PREFIX,
  downloadBlob,
  fileChecksum,
  formatBytes,
  imageInfo,
  sniffImageType,
  THUMBNAIL_MAX_SIDE,
} from './files/fileUtils';
export type { ImageInfo } from './files/fileUtils';
export { IMAGE_HEADER_BYTES, IMAGE_LIMITS, imageHeaderSize, withinPixelLimits } from './files/imageHeader';
export type { HeaderImageType, HeaderSize, ImageLimits } from './files/imageHeader';
export {
  attachFile,
  attachmentUndoResource,
  commitAttachment,
  NOT_READABLE_AFTER_STAGING,
  prepareAttachmentFile,
} from './files/attachFile';
export type {
  AttachmentParent,
  AttachmentStaging,
  CommitOptions,
  PreparedAttachment,
} from './files/attachFile';
export {
  deleteQuickAddDraft,
  QUICK_ADD_DRAFT_PREFIX,
  quickAddDraftKey,
  recoverQuickAddDrafts,
  registerLiveQuickAddDraft,
  saveQuickAddDraft,
  saveQuickAddDraftStub,
} from './files/drafts';
export type { DraftFile, DraftRecovery, QuickAddDraftManifest } from './files/drafts';
export {
  clearTransferStatus,
  setTransferStatus,
  transferStatusTextKey,
  useTransferStatus,
} from './files/transferStatus';
export type { TransferKind, TransferState, TransferStatus } from './files/transferStatus';

// The account service as the core reaches it
export { accountPort, installAccountPort, NO_ACCOUNT_SERVICE, noAccountPort } from './ports/account';
export type {
  AccountLogLevel,
  AccountPort,
  AccountSessionView,
  AccountWorkspace,
  CsrfPair,
  FileUrlClients,
  SessionStatus,
} from './ports/account';

// The host platform and updates
export { createPlatformHolder, initPlatform, usePlatform } from './platform/index';
export type { InitPlatformOptions, PlatformHolder } from './platform/index';
export { APP_VERSION, BUILD_ID, NATIVE_TOAST_PLATFORMS, SELF_UPDATE_ENABLED } from './platform/constants';
export { noCapabilities } from './platform/types';
export type {
  AppearanceApi,
  AvailableUpdate,
  BeginSaveRequest,
  FeedbackApi,
  FilesApi,
  HostCompletion,
  HostCompletions,
  UnshownReminder,
  ImpactStyle,
  LifecycleApi,
  LinksApi,
  NotificationsApi,
  OpenedFile,
  PermissionAnswer,
  PlatformAdapter,
  PlatformCapabilities,
  PlatformId,
  PlatformInfo,
  PlatformKind,
  SaveRequest,
  SaveWriter,
  ScheduledNotification,
  SecureStoreApi,
  ShowOptions,
  StopFunction,
  TransfersApi,
  UpdateCheckResult,
  UpdateFailure,
  UpdateInstallResult,
  UpdaterClient,
} from './platform/types';
export { acceptToExtensions, createDesktopPlatform, fileNameOf, mapOsType } from './platform/desktop';
export type { DesktopOptions } from './platform/desktop';
export { createWebPlatform } from './platform/web';
export type { WebScope } from './platform/web';
export { classifyUpdateFailure, createUpdaterClient } from './platform/updater';
export { createHostBridge, findHostBridge } from './platform/hostBridge';
export type { HostBridge, RawHost } from './platform/hostBridge';
export type {
  NativeArguments,
  NativeCommandName,
  NativeCommands,
  NativeResult,
  PluginCommandName,
} from './platform/nativeCommands';
export {
  CHECK_PERIOD_MS,
  createDesktopUpdate,
  FIRST_CHECK_DELAY_MS,
  formatPercent,
  parseReleaseNotes,
  parseUpdateChoices,
  REMIND_LATER_MS,
  startUpdateChecks,
  UPDATE_CHOICES_KEY,
  updateFailureKey,
  useDesktopUpdate,
} from './update/desktopUpdate';
export type {
  DesktopUpdate,
  DesktopUpdateController,
  DesktopUpdateDependencies,
  DesktopUpdateState,
  KeyValueStorage,
  UpdateChoices,
  UpdatePhase,
  UpdateRelease,
} from './update/desktopUpdate';

// Backups: the archive writer, its strict reader, the preview and the restore
export {
  ARCHIVE_TABLES,
  BACKUP_LIMITS,
  checkHierarchy,
  digestNamed,
  validateBackupManifest,
  validateRichTextDoc,
} from './backup/manifest';
export type {
  ArchiveRow,
  ArchiveTable,
  BackupFileEntry,
  BackupLimits,
  BackupManifest,
} from './backup/manifest';
export { blobByteSource, memoryByteSource } from './backup/byteSource';
export type { BackupInput, ByteSource } from './backup/byteSource';
export { readBackupArchive } from './backup/zipReader';
export type { ArchiveEntries, ArchiveEntry } from './backup/zipReader';
export { exportBackupBytes, writeBackup } from './backup/writeBackup';
export type { BackupFileSource, BackupProgress, FileBytes } from './backup/writeBackup';
export { openBackupArchive, previewBackup } from './backup/openArchive';
export type { BackupPreview, OpenedArchive } from './backup/openArchive';
export { restoreBackup } from './backup/restore';
export type { RestoreResult } from './backup/restore';
export { restoreLegacyBackup, validateLegacyBackup } from './backup/legacyBackup';
export type { LegacyBackup, LegacyRestoreResult } from './backup/legacyBackup';
