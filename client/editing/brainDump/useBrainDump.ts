/**
 * The brain dump's state: its lines, the default place and when, each line's reading (memoised,
 * so a keystroke re-reads one line), the draft kept in local storage, and adding every line as
 * one undoable step. Stores, reminders, toasts and the clock are injected.
 */
import { computed, ref, shallowRef, watch } from 'vue';
import type { ItemPriority, NewItemInput, RecurrenceRule } from '@core';
import { INBOX_PLACE, type DumpDefaults, type DumpLine, type DumpLineReading } from '../capture/captureTypes';
import { interpretDumpLine, isBlankDumpLine, newDumpLine } from '../capture/dumpLines';
import type { ReminderWriter } from '../capture/reminderWriter';
import { brainDumpDraftKey, loadBrainDumpDraft, saveBrainDumpDraft } from './brainDumpDraft';
import type { DumpLineEdit, DumpLineFocus } from './dumpLineOps';
import { openingState, type DumpSeed } from './dumpOpening';
import { knownPlace } from './knownPlace';
import type { CapturePlace, CaptureWhen } from '@shell';

export const DRAFT_DELAY_MS = 250;
export const TOAST_ACTION_MS = 6_000;
const MINUTE_MS = 60_000;

/** What adding needs of the items store and the command bus of the active database. */
export interface BrainDumpStore {
  transaction(): string;
  create(input: NewItemInput, options: { transactionId: string }): Promise<{ id: string }>;
  setRecurrence(id: string, rule: RecurrenceRule, options: { transactionId: string }): Promise<unknown>;
  latestUndoOrder(): number;
  undo(): Promise<unknown>;
  hasProject(id: string): boolean;
  hasArea(id: string): boolean;
}

export interface BrainDumpToastAction {
  label: string;
  run: () => void;
}

export interface BrainDumpDeps {
  store: BrainDumpStore;
  addReminder: ReminderWriter;
  /** The session's active workspace id, which the reminders are seen from. */
  activeWorkspaceId: () => string | null;
  trackUsage: (event: string, properties: Record<string, unknown>) => unknown;
  showToast: (message: string, action?: BrainDumpToastAction, durationMs?: number) => void;
  /** Texts of the toasts, through the translator. */
  texts: {
    added: (count: number, place: string) => string;
    addedAll: (count: number) => string;
    saveFailed: () => string;
    cleared: () => string;
    undo: () => string;
    restore: () => string;
  };
  placeName: (place: CapturePlace) => string;
  /** Takes the opener's seed out of the overlay state. */
  takeSeed: () => DumpSeed | null;
  /** The place of the screen the dump was opened on. */
  routePlace: () => CapturePlace;
  draftKey?: () => string;
  close: () => void;
  /** Puts the caret in a line after the next render. */
  focus: (target: DumpLineFocus) => void;
  now?: () => Date;
}

interface Memo {
  line: DumpLine;
  defaults: DumpDefaults;
  minute: number;
  reading: DumpLineReading | null;
}

export function createBrainDump(deps: BrainDumpDeps) {
  const now = deps.now ?? (() => new Date());
  const draftKey = deps.draftKey ?? brainDumpDraftKey;

  const lines = shallowRef<DumpLine[]>([newDumpLine()]);
  const defaultPlace = shallowRef<CapturePlace>({ ...INBOX_PLACE });
  const defaultWhen = shallowRef<CaptureWhen | null>(null);
  const adding = ref(false);
  const picking = ref<string | null>(null);
  const minute = ref(Math.floor(now().getTime() / MINUTE_MS));
  let minuteTimer: ReturnType<typeof setInterval> | null = null;
  let draftTimer: ReturnType<typeof setTimeout> | null = null;

  const defaults = computed<DumpDefaults>(() => ({ place: defaultPlace.value, when: defaultWhen.value }));
  const memo = new Map<string, Memo>();

  /**
   * A line's reading, read again only when the line, a default or the minute changed. Lines are
   * read when asked for (the rows on screen, adding), so a long paste reads only what it shows.
   */
  function readingOf(line: DumpLine): DumpLineReading | null {
    const current = defaults.value;
    const tick = minute.value;
    const kept = memo.get(line.id);
    if (kept && kept.line === line && kept.defaults === current && kept.minute === tick) return kept.reading;
    const reading = interpretDumpLine(line, current, now());
    memo.set(line.id, { line, defaults: current, minute: tick, reading });
    return reading;
  }
  const count = computed(() => lines.value.filter((line) => !isBlankDumpLine(line)).length);

  watch(lines, (current) => {
    if (memo.size === 0) return;
    const ids = new Set(current.map((line) => line.id));
    for (const id of memo.keys()) if (!ids.has(id)) memo.delete(id);
  });

  function saveDraftNow(): void {
    if (draftTimer !== null) clearTimeout(draftTimer);
    draftTimer = null;
    saveBrainDumpDraft(
      { lines: lines.value, place: defaultPlace.value, when: defaultWhen.value },
      draftKey(),
    );
  }

  function scheduleDraft(): void {
    if (draftTimer !== null) clearTimeout(draftTimer);
    draftTimer = setTimeout(saveDraftNow, DRAFT_DELAY_MS);
  }

  watch([lines, defaultPlace, defaultWhen], scheduleDraft);

  function open(): void {
    const seed = deps.takeSeed();
    const opening = openingState(loadBrainDumpDraft(draftKey()), seed, deps.routePlace());
    lines.value = opening.lines;
    defaultPlace.value = opening.place;
    defaultWhen.value = opening.when;
    picking.value = null;
    minute.value = Math.floor(now().getTime() / MINUTE_MS);
    minuteTimer ??= setInterval(() => (minute.value = Math.floor(now().getTime() / MINUTE_MS)), MINUTE_MS);
    const last = opening.lines.at(-1);
    if (!last) return;
    // The focus comes once the rows are drawn; keys typed before it (the field may already have
    // the focus) are in the line by then, and the caret goes after them, not back to the start.
    setTimeout(() => {
      const line = lines.value.find((candidate) => candidate.id === last.id);
      if (line) deps.focus({ id: line.id, caret: line.text.length });
    }, 0);
  }

  function closed(): void {
    saveDraftNow();
    picking.value = null;
    if (minuteTimer !== null) clearInterval(minuteTimer);
    minuteTimer = null;
  }

  /** Applies a line edit and moves the caret; an edit that does nothing leaves all as it was. */
  function apply(edit: DumpLineEdit | null): boolean {
    if (edit === null) return false;
    lines.value = edit.lines;
    deps.focus(edit.focus);
    return true;
  }

  function patchLine(id: string, patch: Partial<DumpLine>, remove: (keyof DumpLine)[] = []): void {
    lines.value = lines.value.map((line) => {
      if (line.id !== id) return line;
      const next: DumpLine = { ...line, ...patch };
      for (const name of remove) delete next[name];
      return next;
    });
  }

  function setText(id: string, text: string): void {
    patchLine(id, { text });
  }
  function setWhen(id: string, when: CaptureWhen | null): void {
    if (when === null) patchLine(id, {}, ['when']);
    else patchLine(id, { when: { ...when } });
  }
  function setPlace(id: string, place: CapturePlace | null): void {
    if (place === null) patchLine(id, {}, ['place']);
    else patchLine(id, { place: { ...place } });
  }
  function setType(id: string, type: string): void {
    patchLine(id, { type });
  }
  function setPriority(id: string, priority: ItemPriority | null): void {
    patchLine(id, { priority });
  }

  /** The reading with any vanished project or area read as the Inbox, so no item goes astray. */
  function readingForAdd(line: DumpLine): DumpLineReading | null {
    const place = (value: CapturePlace) => knownPlace(value, deps.store);
    const safeLine = line.place ? { ...line, place: place(line.place) } : line;
    return interpretDumpLine(safeLine, { place: place(defaultPlace.value), when: defaultWhen.value }, now());
  }

  async function addAll(): Promise<boolean> {
    const pending = lines.value
      .map((line) => ({ line, reading: readingForAdd(line) }))
      .filter((entry): entry is { line: DumpLine; reading: DumpLineReading } => entry.reading !== null);
    if (pending.length === 0 || adding.value) return false;
    adding.value = true;
    const transactionId = deps.store.transaction();
    const done = new Set<string>();
    for (const { line, reading } of pending) {
      try {
        const item = await deps.store.create(reading.input, { transactionId });
        if (reading.recurrence)
          await deps.store.setRecurrence(item.id, reading.recurrence, { transactionId });
        done.add(line.id);
        if (reading.remindAt) {
          await deps
            .addReminder(item.id, deps.activeWorkspaceId(), reading.remindAt, { transactionId })
            .catch(() => undefined);
        }
      } catch {
        const left = lines.value.filter((entry) => !done.has(entry.id));
        lines.value = left.length > 0 ? left : [newDumpLine()];
        saveDraftNow();
        adding.value = false;
        deps.showToast(deps.texts.saveFailed());
        return false;
      }
    }
    deps.trackUsage('feature_used', { feature: 'brain_dump' });
    const order = deps.store.latestUndoOrder();
    const ownPlace = pending.some(({ line }) => line.place !== undefined);
    const message = ownPlace
      ? deps.texts.addedAll(pending.length)
      : deps.texts.added(pending.length, deps.placeName(defaultPlace.value));
    deps.showToast(
      message,
      {
        label: deps.texts.undo(),
        run: () => {
          if (deps.store.latestUndoOrder() === order) void deps.store.undo();
        },
      },
      TOAST_ACTION_MS,
    );
    lines.value = [newDumpLine()];
    saveDraftNow();
    adding.value = false;
    deps.close();
    return true;
  }

  function clear(): void {
    const kept = lines.value;
    const blank = newDumpLine();
    lines.value = [blank];
    saveDraftNow();
    deps.focus({ id: blank.id, caret: 0 });
    deps.showToast(
      deps.texts.cleared(),
      {
        label: deps.texts.restore(),
        run: () => {
          const typed = lines.value.filter((line) => line.text.trim() !== '');
          const back = [...kept.filter((line) => line.text.trim() !== ''), ...typed];
          lines.value = [...back, newDumpLine()];
          saveDraftNow();
        },
      },
      TOAST_ACTION_MS,
    );
  }

  function dispose(): void {
    if (draftTimer !== null) saveDraftNow();
    if (minuteTimer !== null) clearInterval(minuteTimer);
    minuteTimer = null;
  }

  return {
    lines,
    defaultPlace,
    defaultWhen,
    adding,
    picking,
    readingOf,
    count,
    open,
    closed,
    apply,
    setText,
    setWhen,
    setPlace,
    setType,
    setPriority,
    addAll,
    clear,
    saveDraftNow,
    dispose,
  };
}

export type BrainDumpModel = ReturnType<typeof createBrainDump>;
