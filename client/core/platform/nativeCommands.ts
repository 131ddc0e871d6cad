/**
 * The host's own commands, each with the arguments it takes and what it
 * answers. A command rejects with one text (a code such as
 * "transfer-failed") when its body does not complete. Every other command
 * the bridge sends belongs to a host plugin and is named
 * "plugin:<plugin>|<command>".
 */

type NoArguments = Record<string, never>;

export interface NativeCommands {
  backup_abort: { args: { id: string }; result: null };
  /** Asks for the file to write; answers the writer id, or null when the user cancels. */
  backup_begin: { args: { name: string }; result: string | null };
  backup_finish: { args: { id: string }; result: null };
  /**
   * `data` is one piece of the file: its standard base64, or its bytes, which
   * the bridge sends as bytes where the host takes a request body and as
   * their base64 otherwise.
   */
  backup_write: { args: { id: string; data: string | Uint8Array }; result: null };
  credential_get: { args: { key: string }; result: string | null };
  credential_remove: { args: { key: string }; result: null };
  credential_set: { args: { key: string; value: string }; result: null };
  /** Answers the body in standard base64. */
  download_bytes: { args: { url: string }; result: string };
  notification_cancel: { args: { id: string }; result: null };
  notification_clear_delivered: { args: NoArguments; result: null };
  /** The ids of the toasts still to come. */
  notification_pending: { args: NoArguments; result: string[] };
  /** Whether the app's toasts are turned on. */
  notification_permission: { args: NoArguments; result: boolean };
  /** `atMs` is the instant in milliseconds; `target` the page path the toast opens. */
  notification_schedule: {
    args: { id: string; title: string; atMs: number; target: string | null };
    result: boolean;
  };
  /** Drops a completion from a notification's button once the page has written it. */
  reminder_completion_done: { args: { id: string }; result: null };
  /** Items completed from a notification's button that the page has not written yet. */
  reminder_completions: { args: NoArguments; result: { id: string; target: string }[] };
  /** Whether reminders ring while the app is closed. */
  reminders_when_closed: { args: NoArguments; result: boolean };
  set_reminders_when_closed: { args: { enabled: boolean }; result: null };
  /** `data` is the body: its standard base64 or its bytes, as for backup_write. */
  upload_bytes: { args: { url: string; data: string | Uint8Array; mime: string }; result: null };
}

export type NativeCommandName = keyof NativeCommands;

/** The arguments of a native command: optional for a command that takes none. */
export type NativeArguments<C extends NativeCommandName> = NativeCommands[C]['args'] extends NoArguments
  ? [args?: NoArguments]
  : [args: NativeCommands[C]['args']];

export type NativeResult<C extends NativeCommandName> = NativeCommands[C]['result'];

/**
 * The one long argument of a command that the desktop host takes as a
 * request body rather than inside the script message (a piece of a backup,
 * an upload); the other arguments travel as usual.
 */
export const BODY_ARGUMENTS: {
  readonly [C in NativeCommandName]?: keyof NativeCommands[C]['args'] & string;
} = {
  backup_write: 'data',
  upload_bytes: 'data',
};

/** A command of a host plugin. */
export type PluginCommandName = `plugin:${string}|${string}`;
