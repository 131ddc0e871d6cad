/**
 * The core's test surface: fakes of the host, the sync server, the object
 * store, locks, storage and the clock; fixtures that make rows, databases,
 * engines and stores; and the hooks that set the page's shared state back
 * between tests. Only tests and benchmarks import it.
 */

export { resetPageHistoryCounters } from '../engine/commandBus';
export { clearInstalledEngine } from '../engine/engine';

export { createFakeClock } from './fakeClock';
export type { FakeClock } from './fakeClock';
export {
  BACKUP_CHUNK_MAX_CHARS,
  BACKUP_FILE_MAX_BYTES,
  createFakeHost,
  DOWNLOAD_MAX_BYTES,
  NOTIFICATION_HORIZON_MS,
  UPLOAD_MAX_CHARS,
} from './fakeHost';
export type {
  FakeHost,
  FakeHostCall,
  FakeHostOptions,
  FakeHostState,
  FakeToast,
  FakeUpdateOffer,
  FakeWriter,
} from './fakeHost';
export { createFakeLocks } from './fakeLocks';
export type { FakeLockManager, LockEvent } from './fakeLocks';
export { createFakeObjectStore } from './fakeObjectStore';
export type { FakeObjectStore, ObjectStoreAnswer, StoredObject } from './fakeObjectStore';
export { createFakeSyncServer } from './fakeSyncServer';
export type { FakeSyncCall, FakeSyncServer, FakeSyncServerOptions } from './fakeSyncServer';
export { isolateLocalStorage, useOriginLocalStorage } from './frameStorage';
export { createMemoryStorage } from './memoryStorage';
export type { MemoryStorageOptions } from './memoryStorage';

export {
  createDatabaseAtVersion,
  dropDatabase,
  openTestDatabase,
  uniqueDatabaseName,
} from './fixtures/databases';
export { countDatabaseWork } from './fixtures/databaseWork';
export type { DatabaseWork } from './fixtures/databaseWork';
export { createTestEngine, useTestEngines } from './fixtures/engines';
export type { TestEngine, TestEngineOptions } from './fixtures/engines';
export { readAllLists } from './fixtures/itemLists';
export {
  FIXTURE_TIME,
  makeArea,
  makeComment,
  makeHeading,
  makeItem,
  makeProject,
  richTextDoc,
} from './fixtures/rows';
export { useStoreEngines } from './fixtures/stores';
export { installFakeAccountPort } from './fakeAccountPort';
export type { FakeAccountPort } from './fakeAccountPort';
export { resetReminderState } from '../reminders/feedState';
export { resetNotificationPermission } from '../reminders/deviceNotifications';
export { resetNotificationInbox } from '../notifications/inbox';
export { resetFileServices } from '../files/services';
export { resetTransferStatus } from '../files/transferStatus';
export { resetQuickAddDraftState } from '../files/drafts';
export { createFakeFileUrls, FAKE_OBJECTS_ORIGIN, FakeUrlError } from './fakeFileUrls';
export type { FakeFileUrls, FileUrlCall } from './fakeFileUrls';
export { makeAsset, makeAttachment, textOf, useBlobCaches } from './fixtures/files';
