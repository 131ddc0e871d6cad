/**
 * Project notes on their way to the database, kept in local storage until the write has landed.
 * A database write takes several turns of the event loop (the write lock, a read, the
 * transaction), and a page being reloaded or closed never gets them; the storage write is
 * synchronous, so a note typed just before leaving is written on the next start instead.
 */
import {
  perAccountStorageKey,
  readStored,
  writeStored,
  deviceStorage,
  type Project,
  type RichTextDoc,
} from '@core';

export const UNSAVED_NOTES_BASE_KEY = 'corvane.projectNotes.unsaved.v1';

/** What the replay needs of the projects store. */
export interface NoteTarget {
  byId: ReadonlyMap<string, Project>;
  update(id: string, patch: Partial<Project>): Promise<unknown>;
}

function storageKey(): string {
  return perAccountStorageKey(UNSAVED_NOTES_BASE_KEY);
}

function isNote(value: unknown): value is RichTextDoc {
  return typeof value === 'object' && value !== null && (value as { type?: unknown }).type === 'doc';
}

/** The kept notes by project id; unreadable storage or entries count as none. */
export function unsavedNotes(): Map<string, RichTextDoc> {
  const found = new Map<string, RichTextDoc>();
  const stored = readStored(storageKey());
  if (stored === null) return found;
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return found;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return found;
  for (const [id, note] of Object.entries(parsed)) if (isNote(note)) found.set(id, note);
  return found;
}

function store(notes: Map<string, RichTextDoc>): void {
  if (notes.size === 0) {
    try {
      deviceStorage()?.removeItem(storageKey());
    } catch {
      // A refused storage keeps nothing to remove.
    }
    return;
  }
  writeStored(storageKey(), JSON.stringify(Object.fromEntries(notes)));
}

/** Keeps the note of the project until `forgetUnsavedNote` is told it landed. */
export function keepUnsavedNote(projectId: string, note: RichTextDoc): void {
  const notes = unsavedNotes();
  notes.set(projectId, note);
  store(notes);
}

/** Drops the kept note once written, unless a newer one was kept for the project meanwhile. */
export function forgetUnsavedNote(projectId: string, note: RichTextDoc): void {
  const notes = unsavedNotes();
  const kept = notes.get(projectId);
  if (kept === undefined || JSON.stringify(kept) !== JSON.stringify(note)) return;
  notes.delete(projectId);
  store(notes);
}

/** Writes the note, kept in storage from now until the write has landed. */
export async function saveProjectNote(target: NoteTarget, projectId: string, note: RichTextDoc) {
  keepUnsavedNote(projectId, note);
  await target.update(projectId, { note });
  forgetUnsavedNote(projectId, note);
}

/**
 * Writes the notes kept by an earlier page, once the projects are loaded. A project that no longer
 * exists takes nothing; a failed write keeps its note for the next start.
 */
export async function writeUnsavedNotes(target: NoteTarget): Promise<void> {
  for (const [projectId, note] of unsavedNotes()) {
    if (!target.byId.has(projectId)) {
      forgetUnsavedNote(projectId, note);
      continue;
    }
    try {
      await saveProjectNote(target, projectId, note);
    } catch {
      // Kept for the next start.
    }
  }
}
