/// <reference types="vite/client" />

/** Build identity sent with sync requests and shown in settings. */
export const BUILD_ID = '2026.10.01-b2d4577';
/** The project version (x.y.z), which the build takes from the root CMakeLists.txt. */
export const APP_VERSION: string = import.meta.env.APP_VERSION;

declare global {
  interface ImportMetaEnv {
    /** Set by the build (client/projectVersion.ts). */
    readonly APP_VERSION: string;
  }
}

/** The build's self-update setting. */
export const SELF_UPDATE_ENABLED = true;

/** Largest piece of one backup_write call: 1,500,000 base64 characters. */
export const SAVE_PIECE_BYTES = 1_125_000;

/**
 * Pieces of a backup on their way to the host at once. The engine carries a
 * request body between its processes one piece at a time; a few queued
 * behind it keep that carriage and the host's writer busy.
 */
export const SAVE_PIECES_IN_FLIGHT = 4;

/**
 * Largest transfer the adapter hands to the command channel. The page engine
 * cannot hold a string much longer than 536,870,888 characters, which base64
 * reaches at 402,653,166 bytes; the adapter stops clearly below that.
 */
export const MAX_NATIVE_TRANSFER_BYTES = 400_000_000;

export const UPDATE_CHECK_TIMEOUT_MS = 30_000;
export const UPDATE_INSTALL_TIMEOUT_MS = 900_000;

/** The label of the one window. */
export const MAIN_WINDOW_LABEL = 'main';

/** Host events the adapter listens to. */
export const HOST_EVENTS = {
  deepLink: 'corvane://deep-link',
  deepLinkNewUrl: 'deep-link://new-url',
  reminderCompletions: 'corvane://reminder-completions',
  reminderUnshown: 'corvane://reminder-unshown',
  windowFocus: 'window://focus',
  windowBlur: 'window://blur',
} as const;

export const PLATFORM_UNAVAILABLE_MESSAGE = '[platform] native runtime unavailable; using web capabilities';

/**
 * Operating systems whose host schedules reminder toasts itself (the
 * notification_* commands). The Linux host keeps its own toast schedule.
 */
export const NATIVE_TOAST_PLATFORMS: readonly string[] = ['windows', 'linux'];
