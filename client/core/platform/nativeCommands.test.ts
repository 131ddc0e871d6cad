import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { BODY_ARGUMENTS, type NativeCommandName } from './nativeCommands';

interface SharedCommand {
  name: string;
  thread: string;
  incompleteCode: string;
  bodyArgument?: string;
}

const shared = JSON.parse(
  readFileSync(new URL('../../../testdata/native-commands.json', import.meta.url), 'utf8'),
) as { commands: SharedCommand[] };

// The type checker holds this table to exactly the names of NativeCommands: a name missing here
// or not in the map fails the typecheck, so comparing it with the shared list compares the map.
const TYPED_NAMES: Record<NativeCommandName, true> = {
  backup_abort: true,
  backup_begin: true,
  backup_finish: true,
  backup_write: true,
  credential_get: true,
  credential_remove: true,
  credential_set: true,
  download_bytes: true,
  notification_cancel: true,
  notification_clear_delivered: true,
  notification_pending: true,
  notification_permission: true,
  notification_schedule: true,
  reminder_completion_done: true,
  reminder_completions: true,
  reminders_when_closed: true,
  set_reminders_when_closed: true,
  upload_bytes: true,
};

describe('the native command map', () => {
  it('names exactly the commands of the shared list', () => {
    const names = shared.commands.map((command) => command.name);
    expect(Object.keys(TYPED_NAMES).sort()).toEqual([...names].sort());
  });

  it('sends as a request body exactly the arguments the shared list names', () => {
    const named = Object.fromEntries(
      shared.commands.flatMap((command) =>
        command.bodyArgument === undefined ? [] : [[command.name, command.bodyArgument]],
      ),
    );
    expect(BODY_ARGUMENTS).toEqual(named);
  });
});
