// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useProjectsStore, type Project, type RichTextDoc } from '@core';
import { makeProject, richTextDoc, useStoreEngines } from '@core/testing';
import { createPendingSave, flushWhenLeaving, NOTE_SAVE_MS } from './pendingSave';
import {
  forgetUnsavedNote,
  saveProjectNote,
  UNSAVED_NOTES_BASE_KEY,
  unsavedNotes,
  writeUnsavedNotes,
  type NoteTarget,
} from './unsavedNotes';

const storeEngine = useStoreEngines();

afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

async function loadedStore(projects: Project[]) {
  const engine = storeEngine();
  await engine.ctx.projects.putMany(projects);
  const store = useProjectsStore();
  await store.reload();
  return { engine, store };
}

/** A page that is going away: its database write starts and never ends. */
function leavingPage(): NoteTarget & { update: ReturnType<typeof vi.fn> } {
  return { byId: new Map(), update: vi.fn(() => new Promise<never>(() => undefined)) };
}

describe('project notes on their way to the database', () => {
  it('a note flushed by pagehide is kept at once, and the next start writes it and lets it go', async () => {
    vi.useFakeTimers();
    const page = leavingPage();
    const saver = createPendingSave<RichTextDoc>((id, note) => saveProjectNote(page, id, note), NOTE_SAVE_MS);
    const release = flushWhenLeaving(() => saver.flush());
    saver.change('p', richTextDoc('Water at dawn'));
    expect(unsavedNotes().size).toBe(0);
    window.dispatchEvent(new Event('pagehide'));
    expect(page.update).toHaveBeenCalledOnce();
    expect(unsavedNotes().get('p')).toEqual(richTextDoc('Water at dawn'));
    release();
    vi.useRealTimers();

    const { engine, store } = await loadedStore([makeProject('p', { name: 'Garden' })]);
    await writeUnsavedNotes(store);
    expect((await engine.ctx.projects.get('p'))?.note).toEqual(richTextDoc('Water at dawn'));
    expect(localStorage.getItem(UNSAVED_NOTES_BASE_KEY)).toBeNull();
  });

  it('a write that lands lets its note go, but not a newer one kept meanwhile', async () => {
    const { engine, store } = await loadedStore([makeProject('p'), makeProject('q')]);
    await saveProjectNote(store, 'p', richTextDoc('First'));
    expect((await engine.ctx.projects.get('p'))?.note).toEqual(richTextDoc('First'));
    expect(unsavedNotes().size).toBe(0);

    const slow = saveProjectNote(store, 'q', richTextDoc('Older'));
    void saveProjectNote(leavingPage(), 'q', richTextDoc('Newer'));
    await slow;
    expect(unsavedNotes().get('q')).toEqual(richTextDoc('Newer'));
  });

  it('a deleted project takes nothing and loses its kept note; a failed write keeps it', async () => {
    const { store } = await loadedStore([makeProject('p')]);
    localStorage.setItem(
      UNSAVED_NOTES_BASE_KEY,
      JSON.stringify({ gone: richTextDoc('Lost cause'), p: richTextDoc('Keep me'), bad: 'not a note' }),
    );
    const failing: NoteTarget = { byId: store.byId, update: () => Promise.reject(new Error('disk full')) };
    await writeUnsavedNotes(failing);
    expect([...unsavedNotes().keys()]).toEqual(['p']);
    forgetUnsavedNote('p', richTextDoc('Something else'));
    expect(unsavedNotes().has('p')).toBe(true);
  });

  it.each([['{not json'], ['[1, 2]'], ['null']])('unreadable storage %s holds no notes', (stored) => {
    localStorage.setItem(UNSAVED_NOTES_BASE_KEY, stored);
    expect(unsavedNotes().size).toBe(0);
  });
});
