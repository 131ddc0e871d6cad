/**
 * The brain dump's draft in local storage, one per account: the written lines with their own
 * choices, the default place and the default when. Storage that fails is ignored both ways.
 */
import { deviceStorage, perAccountStorageKey, readStored, writeStored, type ItemPriority } from '@core';
import { newDumpLine } from '../capture/dumpLines';
import type { DumpLine } from '../capture/captureTypes';
import type { CapturePlace, CaptureWhen } from '@shell';

export const BRAIN_DUMP_DRAFT_BASE_KEY = 'corvane.brainDump.draft.v1';

export interface BrainDumpDraft {
  lines: DumpLine[];
  place: CapturePlace | null;
  when: CaptureWhen | null;
}

const PRIORITY_VALUES: readonly ItemPriority[] = ['urgent', 'high', 'normal', 'low'];

/** The draft key of the account the page works on, so one account never sees another's lines. */
export function brainDumpDraftKey(): string {
  return perAccountStorageKey(BRAIN_DUMP_DRAFT_BASE_KEY);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function idOrNull(value: unknown): string | null | undefined {
  if (value === null || value === undefined) return null;
  return typeof value === 'string' ? value : undefined;
}

function readPlace(value: unknown): CapturePlace | null {
  if (!isRecord(value)) return null;
  const projectId = idOrNull(value.projectId);
  const areaId = idOrNull(value.areaId);
  if (projectId === undefined || areaId === undefined) return null;
  const place: CapturePlace = { projectId, areaId };
  if (typeof value.inbox === 'boolean') place.inbox = value.inbox;
  return place;
}

function readWhen(value: unknown): CaptureWhen | null {
  if (!isRecord(value)) return null;
  const day = idOrNull(value.day);
  if (day === undefined) return null;
  return { day, evening: value.evening === true, someday: value.someday === true };
}

function readLine(value: unknown): DumpLine | null {
  if (!isRecord(value) || typeof value.text !== 'string') return null;
  const line: DumpLine =
    typeof value.id === 'string' && value.id !== ''
      ? { id: value.id, text: value.text }
      : newDumpLine(value.text);
  const when = readWhen(value.when);
  if (when !== null) line.when = when;
  const place = readPlace(value.place);
  if (place !== null) line.place = place;
  if (typeof value.type === 'string' && value.type !== '') line.type = value.type;
  if (value.priority === null || PRIORITY_VALUES.includes(value.priority as ItemPriority)) {
    line.priority = value.priority as ItemPriority | null;
  }
  return line;
}

/** The stored draft; a missing or unreadable one has no lines. Entries without a text are skipped. */
export function loadBrainDumpDraft(key = brainDumpDraftKey()): BrainDumpDraft {
  const empty: BrainDumpDraft = { lines: [], place: null, when: null };
  const stored = readStored(key);
  if (stored === null) return empty;
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return empty;
  }
  if (!isRecord(parsed)) return empty;
  const lines = Array.isArray(parsed.lines)
    ? parsed.lines.map(readLine).filter((line): line is DumpLine => line !== null)
    : [];
  return { lines, place: readPlace(parsed.place), when: readWhen(parsed.when) };
}

export function removeBrainDumpDraft(key = brainDumpDraftKey()): void {
  try {
    deviceStorage()?.removeItem(key);
  } catch {
    // A storage that refuses keeps what it had; the next save tries again.
  }
}

/** Stores the lines that hold text with the defaults, or removes the draft when no line does. */
export function saveBrainDumpDraft(draft: BrainDumpDraft, key = brainDumpDraftKey()): void {
  const lines = draft.lines.filter((line) => line.text.trim() !== '');
  if (lines.length === 0) {
    removeBrainDumpDraft(key);
    return;
  }
  writeStored(key, JSON.stringify({ lines, place: draft.place, when: draft.when }));
}
