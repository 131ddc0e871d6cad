/**
 * Picked files read into groups: CSV files as they are, ZIP files (a Todoist backup holds one CSV
 * per project) through fflate with the caps checked on the declared sizes before anything is
 * inflated. Entry names only name projects; they are never used as paths.
 */
import { unzipSync, type UnzipFileInfo } from 'fflate';
import { parseTodoistCsv } from './todoistCsv';
import {
  checkTaskCount,
  inboxFirst,
  TODOIST_LIMITS,
  TodoistLimitError,
  type TodoistGroup,
  type TodoistLimits,
} from './todoistModel';

export interface PickedFile {
  name: string;
  bytes: Uint8Array;
}

const isCsv = (name: string) => /\.csv$/iu.test(name);
const isZip = (name: string) => /\.zip$/iu.test(name);

/** Fails on bytes that are not UTF-8 rather than reading replacement characters. */
function decodeUtf8(bytes: Uint8Array): string {
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

/** The counters one pick shares across its ZIP files. */
interface ZipBudget {
  bytes: number;
  entries: number;
}

/** The CSV entries of one ZIP file, in locale-aware order of their names. */
function csvEntries(bytes: Uint8Array, budget: ZipBudget, limits: TodoistLimits): [string, Uint8Array][] {
  const declared = new Map<string, number>();
  const files = unzipSync(bytes, {
    filter(file: UnzipFileInfo) {
      if (!isCsv(file.name)) return false;
      if (file.originalSize > limits.entryBytes) throw new TodoistLimitError('entryBytes');
      budget.bytes += file.originalSize;
      budget.entries += 1;
      if (budget.bytes > limits.totalBytes) throw new TodoistLimitError('totalBytes');
      if (budget.entries > limits.csvEntries) throw new TodoistLimitError('csvEntries');
      declared.set(file.name, file.originalSize);
      return true;
    },
  });
  const entries = Object.entries(files);
  // The inflater writes into a buffer of the declared size: an entry whose data do not fill it
  // exactly was described wrongly, and the archive is refused as damaged.
  for (const [name, data] of entries) {
    if (data.length !== declared.get(name)) throw new Error(`todoist: damaged ZIP entry`);
  }
  return entries.sort(([a], [b]) => a.localeCompare(b));
}

/**
 * The groups of all CSV files among the picked ones, ZIP files unpacked; groups without tasks or
 * sections dropped, the Inbox first. Fails as a whole on a damaged ZIP file, bytes that are not
 * UTF-8, or a pick over the caps.
 */
export function readTodoistFiles(
  files: readonly PickedFile[],
  now: Date = new Date(),
  limits: TodoistLimits = TODOIST_LIMITS,
): TodoistGroup[] {
  const groups: TodoistGroup[] = [];
  const budget: ZipBudget = { bytes: 0, entries: 0 };
  for (const file of files) {
    if (file.bytes.length > limits.fileBytes) throw new TodoistLimitError('fileBytes');
    if (isZip(file.name)) {
      for (const [name, data] of csvEntries(file.bytes, budget, limits)) {
        groups.push(parseTodoistCsv(name, decodeUtf8(data), now, limits.depth));
      }
    } else if (isCsv(file.name)) {
      groups.push(parseTodoistCsv(file.name, decodeUtf8(file.bytes), now, limits.depth));
    }
  }
  const kept = inboxFirst(groups.filter((group) => group.tasks.length > 0 || group.sections.length > 0));
  checkTaskCount(kept, limits.tasks);
  return kept;
}
