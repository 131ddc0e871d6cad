export type PlatformId = 'windows' | 'macos' | 'linux' | 'web';
export type PlatformKind = 'desktop' | 'browser';
export type PermissionAnswer = 'granted' | 'denied' | 'prompt';

export interface PlatformInfo {
  id: PlatformId;
  kind: PlatformKind;
  appVersion: string;
  osVersion: string;
}

export interface PlatformCapabilities {
  notifications: boolean;
  scheduledNotifications: boolean;
  push: boolean;
  filePicker: boolean;
  share: boolean;
  deepLinks: boolean;
  secureStore: boolean;
  globalHotkey: boolean;
  selfUpdate: boolean;
}

export interface ScheduledNotification {
  id: string;
  title: string;
  /** ISO 8601 instant of delivery. */
  at: string;
  /** In-app path: "/item/<id>" or "/shared/<scopeId>/item/<id>". */
  target?: string | null;
}

export interface ShowOptions {
  tag?: string;
}

export type StopFunction = () => void;

export interface NotificationsApi {
  permission(): Promise<PermissionAnswer>;
  request(): Promise<PermissionAnswer>;
  show(title: string, body?: string, options?: ShowOptions): Promise<boolean>;
  schedule(notification: ScheduledNotification): Promise<boolean>;
  cancel(id: string): Promise<void>;
  /** Present on the desktop adapter on Windows only. */
  pending?: () => Promise<string[]>;
  /** Present on the desktop adapter on Windows only. */
  clearDelivered?: () => Promise<void>;
  /**
   * Whether scheduled reminders ring while the app is closed ("Remind me when the app is
   * closed"). Present on the desktop adapter on Linux only, where the host's reminder agent
   * takes over from the closed app; Windows rings them by itself.
   */
  whenClosed?: WhenClosedReminders;
  /**
   * Items the user completed from a reminder notification's "Complete" button, kept by the host
   * (also while the app was closed) until the page has written them. Desktop adapter on Linux.
   */
  completions?: HostCompletions;
  /**
   * Due reminders of the host's schedule that no notification server is there to show, for the
   * page to show itself (again at each look of the host). Desktop adapter on Linux.
   */
  onUnshown?: (handler: (reminder: UnshownReminder) => void) => StopFunction;
  onOpened(handler: (id: string) => void): StopFunction;
}

/** A due reminder of the host's schedule: `target` as in `HostCompletion`, empty without one. */
export interface UnshownReminder {
  id: string;
  title: string;
  atMs: number;
  target: string;
}

/** One item completed from a notification: `target` is "item/<id>" or "shared/<scope>/item/<id>". */
export interface HostCompletion {
  id: string;
  target: string;
}

export interface HostCompletions {
  list(): Promise<HostCompletion[]>;
  /** Drops a completion once its item is written. */
  done(id: string): Promise<void>;
  /** Runs when the host has kept a new completion while the app runs. */
  onAdded(handler: () => void): StopFunction;
}

export interface WhenClosedReminders {
  enabled(): Promise<boolean>;
  setEnabled(on: boolean): Promise<void>;
}

export interface TransfersApi {
  download(url: string): Promise<Uint8Array>;
  upload(url: string, bytes: Uint8Array, mime: string): Promise<void>;
}

export interface SaveWriter {
  write(bytes: Uint8Array): Promise<void>;
  close(): Promise<boolean>;
  abort(): Promise<void>;
}

export interface OpenedFile {
  name: string;
  text: string;
}

export interface BeginSaveRequest {
  name: string;
  mimeType: string;
}

export interface SaveRequest {
  name: string;
  mimeType: string;
  data: string | Uint8Array;
}

export interface FilesApi {
  beginSave(request: BeginSaveRequest): Promise<SaveWriter | null>;
  save(request: SaveRequest): Promise<boolean>;
  open(accept: string): Promise<OpenedFile | null>;
}

export interface LinksApi {
  openExternal(url: string): Promise<void>;
  onDeepLink(handler: (url: string) => void): StopFunction;
}

export interface SecureStoreApi {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

export interface LifecycleApi {
  onResume(handler: () => void): StopFunction;
  onPause(handler: () => void): StopFunction;
  onBack(handler: () => void): StopFunction;
}

export type ImpactStyle = 'light' | 'medium' | 'heavy';

export interface FeedbackApi {
  selection(): Promise<void>;
  impact(style?: ImpactStyle): Promise<void>;
}

export interface AppearanceApi {
  systemTextScale(): Promise<number>;
  syncSystemBars(options: { dark: boolean }): Promise<void>;
  finishLaunch(): Promise<void>;
  /** Desktop adapter only. */
  setWindowTitle?: (title: string) => Promise<void>;
  /**
   * The window's own background ("#rrggbb"), which the host also opens the next start with, so the
   * window has the page's colour before the page paints. Desktop adapter only.
   */
  setWindowBackground?: (colour: string) => Promise<void>;
}

export type UpdateFailure = 'signature' | 'network' | 'failed';

export type UpdateInstallResult = { status: 'installed' } | { status: 'failed'; failure: UpdateFailure };

export interface AvailableUpdate {
  version: string;
  notes: string;
  date: string | null;
  /** Never throws; progress is a fraction from 0 to 1, or null without a known size. */
  install(onProgress: (fraction: number | null) => void): Promise<UpdateInstallResult>;
}

export type UpdateCheckResult =
  | { status: 'available'; update: AvailableUpdate }
  | { status: 'current' }
  | { status: 'failed'; failure: UpdateFailure };

export interface UpdaterClient {
  /** Never throws. */
  check(options: { locale: string }): Promise<UpdateCheckResult>;
}

export interface PlatformAdapter {
  info: PlatformInfo;
  capabilities: PlatformCapabilities;
  /** Present only when capabilities.selfUpdate. */
  updater?: UpdaterClient;
  notifications: NotificationsApi;
  /** Desktop adapter only. */
  transfers?: TransfersApi;
  files: FilesApi;
  links: LinksApi;
  secureStore: SecureStoreApi;
  lifecycle: LifecycleApi;
  feedback: FeedbackApi;
  appearance: AppearanceApi;
}

export function noCapabilities(): PlatformCapabilities {
  return {
    notifications: false,
    scheduledNotifications: false,
    push: false,
    filePicker: false,
    share: false,
    deepLinks: false,
    secureStore: false,
    globalHotkey: false,
    selfUpdate: false,
  };
}
