/**
 * The state and operations of the Quick Add dialog: the title line read live for tags, someday,
 * a date, a time and a repeat; the choices made by hand; saving into the destination's database in
 * one transaction (retried into the same item after a failure); discarding; and handing a
 * multi-line paste to the brain dump. The component only binds this model; engines, reminders,
 * usage and the shell's openers are injected, so it runs without a DOM.
 */
import { computed, nextTick, ref, shallowRef } from 'vue';
import {
  captureTypeOf,
  toDateKey,
  todayKey,
  type AppEngine,
  type ItemPatch,
  type ItemPriority,
  type ItemWriter,
  type NewItemInput,
  type RichTextDoc,
} from '@core';
import { captureHighlights } from './captureHighlights';
import { captureToItemInput, parseCaptureText } from './captureParse';
import { INBOX_PLACE } from './captureTypes';
import { notesHaveContent } from './notesContent';
import { splitPastedLines } from './pastedLines';
import { resolveQuickAddTarget, type QuickAddTarget, type QuickAddTargetSources } from './quickAddTarget';
import type { ReminderWriter } from './reminderWriter';
import { addTag } from './tags';
import { createImageStaging, type ImageStaging } from './useImageStaging';
import { isPriority } from '../pickers/priorities';
import type { AddContext, BrainDumpSeed, CapturePlace, CaptureWhen } from '@shell';

export const DESTINATION_CHANGED = 'Quick Add destination changed after create';

export interface QuickAddDeps {
  /** The context the dialog was opened with. */
  context: () => AddContext;
  /** The active account's own writer: a fresh id of it names the item and its transaction. */
  ownWriter: ItemWriter;
  /** The mounted workspaces the user may write to. */
  writableScopeIds: () => readonly string[];
  /** Where shared or own targets come from; the page's engines and services by default. */
  targets?: Omit<QuickAddTargetSources, 'writableScopeIds'>;
  /** The session's active workspace id, for the reminder when no shared workspace is chosen. */
  activeWorkspaceId: () => string | null;
  /** Adds a personal absolute reminder for the item, seen from the workspace id. */
  addReminder: ReminderWriter;
  trackItemCreated: (type: string, via: string) => unknown;
  trackUsage: (event: string, properties: Record<string, unknown>) => unknown;
  openBrainDump: (seed: BrainDumpSeed) => void;
  /** Asks the shell to close the dialog. */
  close: () => void;
  /** Puts the caret in the title after a reset that keeps the dialog open. */
  focusTitle?: () => void;
  now?: () => Date;
}

export interface QuickAddDestination {
  /** True, false or unset. */
  inbox: boolean | undefined;
  projectId: string | null;
  headingId: string | null;
  areaId: string | null;
  sharedScopeId: string | null;
}

/** The choice the destination menu answers. */
export interface QuickAddDestinationChoice {
  inbox?: boolean;
  projectId: string | null;
  areaId: string | null;
  sharedScopeId: string | null;
  headingId?: string | null;
}

interface Snapshot {
  day: string | null;
  someday: boolean;
  evening: boolean;
  type: string | null;
  priority: ItemPriority | null;
  projectId: string | null;
  headingId: string | null;
  areaId: string | null;
  sharedScopeId: string | null;
}

interface CreatedItem {
  id: string;
  engine: AppEngine;
  writer: ItemWriter;
}

/** Where the text hand-off of a paste puts the caret: the selection in the title. */
export interface TitleSelection {
  start: number;
  end: number;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

function emptyDestination(): QuickAddDestination {
  return { inbox: undefined, projectId: null, headingId: null, areaId: null, sharedScopeId: null };
}

export function createQuickAdd(deps: QuickAddDeps) {
  const now = deps.now ?? (() => new Date());

  const text = ref('');
  const notes = shallowRef<RichTextDoc | null>(null);
  const pickedDay = ref<string | null>(null);
  const pickedEvening = ref(false);
  const pickedSomeday = ref(false);
  const touched = ref(false);
  const typeOverride = ref<string | null>(null);
  const priority = ref<ItemPriority | null>(null);
  const destination = ref<QuickAddDestination>(emptyDestination());
  const createMore = ref(false);
  const expanded = ref(false);
  const discardAsked = ref(false);
  const itemId = ref('');
  const created = shallowRef<CreatedItem | null>(null);
  let reminderWrittenFor: string | null = null;
  let repeatWrittenFor: string | null = null;
  const saving = ref(false);
  const discarding = ref(false);
  const discardFailed = ref(false);
  const saveFailed = ref(false);
  const snapshot = shallowRef<Snapshot | null>(null);
  const editorKey = ref(0);

  function targetNow(): QuickAddTarget {
    return resolveQuickAddTarget(destination.value.sharedScopeId, {
      writableScopeIds: deps.writableScopeIds,
      ...deps.targets,
    });
  }

  const staging: ImageStaging = createImageStaging({
    target: targetNow,
    itemId: () => itemId.value,
    notes: () => notes.value,
    busy: () => busy.value,
    showFailure: () => {
      saveFailed.value = true;
    },
  });

  const busy = computed(() => saving.value || discarding.value || discardFailed.value);
  // Words are read for a schedule until one is chosen by hand.
  const reading = computed(() =>
    parseCaptureText(text.value, now(), { schedule: !touched.value && !pickedSomeday.value }),
  );
  const effectiveSomeday = computed(() => pickedSomeday.value || reading.value.someday);
  const title = computed(() => reading.value.title);
  const tags = computed(() => {
    let all = [...(deps.context().tags ?? [])];
    for (const tag of reading.value.tags) all = addTag(all, tag);
    return all;
  });
  const effectiveType = computed(() => typeOverride.value ?? captureTypeOf(text.value));
  const effectiveDay = computed(() => {
    if (reading.value.someday) return null;
    return reading.value.day ?? pickedDay.value;
  });
  const effectiveEvening = computed(() => {
    if (reading.value.someday) return false;
    if (reading.value.day !== null) return reading.value.evening;
    return pickedEvening.value;
  });
  const timeLabel = computed(() => {
    const time = reading.value.time;
    return time ? `${twoDigits(time.hours)}:${twoDigits(time.minutes)}` : null;
  });
  const segments = computed(() =>
    captureHighlights(text.value, { when: reading.value.whenPhrases, someday: reading.value.somedayPhrase }),
  );
  const notesHoldContent = computed(() => notesHaveContent(notes.value));
  const imagesPending = computed(() => staging.inFlight.value > 0);
  const canAdd = computed(() => text.value.trim() !== '' && !imagesPending.value);

  function currentSnapshot(): Snapshot {
    const place = destination.value;
    return {
      day: pickedDay.value,
      someday: pickedSomeday.value,
      evening: pickedEvening.value,
      type: typeOverride.value,
      priority: priority.value,
      projectId: place.projectId,
      headingId: place.headingId,
      areaId: place.areaId,
      sharedScopeId: place.sharedScopeId,
    };
  }

  const holdsInput = computed(() => {
    if (text.value.trim() !== '' || notesHoldContent.value) return true;
    if (staging.staged.value.length > 0 || imagesPending.value) return true;
    const initial = snapshot.value;
    if (initial === null) return false;
    const current = currentSnapshot();
    return (Object.keys(current) as (keyof Snapshot)[]).some((name) => current[name] !== initial[name]);
  });

  function reset(keepDestination: boolean): void {
    const context = deps.context();
    staging.newGeneration();
    staging.forget();
    text.value = keepDestination ? '' : (context.title ?? '');
    notes.value = null;
    editorKey.value += 1;
    touched.value = false;
    reminderWrittenFor = null;
    repeatWrittenFor = null;
    created.value = null;
    saving.value = false;
    discarding.value = false;
    discardFailed.value = false;
    saveFailed.value = false;
    typeOverride.value = context.type ?? null;
    priority.value = isPriority(context.priority) ? context.priority : null;
    pickedEvening.value = context.evening === true;
    pickedDay.value = context.evening || context.today ? todayKey(now()) : (context.scheduledFor ?? null);
    pickedSomeday.value = context.someday === true;
    if (!keepDestination) {
      const projectId = context.projectId ?? null;
      destination.value = {
        inbox: context.inbox,
        projectId,
        headingId: projectId ? (context.headingId ?? null) : null,
        areaId: context.areaId ?? null,
        sharedScopeId: null,
      };
    }
    snapshot.value = currentSnapshot();
    itemId.value = deps.ownWriter.transaction();
  }

  /** Opening: collapsed, no question, reset from the context. */
  function open(): void {
    expanded.value = false;
    discardAsked.value = false;
    reset(false);
  }

  function pickDay(day: string | null): void {
    touched.value = true;
    pickedDay.value = day;
    pickedEvening.value = false;
    if (day !== null) pickedSomeday.value = false;
  }

  function pickEvening(): void {
    touched.value = true;
    pickedEvening.value = true;
    pickedDay.value = todayKey(now());
    pickedSomeday.value = false;
  }

  function toggleSomeday(): void {
    const on = !effectiveSomeday.value;
    touched.value = true;
    pickedSomeday.value = on;
    if (on) {
      pickedDay.value = null;
      pickedEvening.value = false;
    }
  }

  /** "Someday" in the date popover: on, whatever the chip showed. */
  function pickSomeday(): void {
    touched.value = true;
    pickedSomeday.value = true;
    pickedDay.value = null;
    pickedEvening.value = false;
  }

  function chooseType(type: string): void {
    typeOverride.value = type;
  }

  function choosePriority(value: ItemPriority | null): void {
    priority.value = value;
  }

  function chooseDestination(choice: QuickAddDestinationChoice): void {
    if (busy.value || created.value) return;
    const shared = choice.sharedScopeId ?? null;
    if (shared !== null && !deps.writableScopeIds().includes(shared)) return;
    const projectId = choice.projectId ?? null;
    const areaId = choice.areaId ?? null;
    destination.value = {
      inbox: choice.inbox ?? (projectId === null && areaId === null && shared === null),
      projectId,
      headingId: projectId ? (choice.headingId ?? null) : null,
      areaId,
      sharedScopeId: shared,
    };
  }

  /** The new item's input: the title line read over what was chosen by hand, as every capture builds it. */
  function createInput(): NewItemInput {
    const context = deps.context();
    const place = destination.value;
    const input = captureToItemInput(
      reading.value,
      {
        state: context.state,
        inbox: place.inbox,
        type: effectiveType.value,
        tags: context.tags,
        scheduledFor: pickedDay.value,
        evening: pickedEvening.value,
        someday: pickedSomeday.value,
        priority: priority.value ?? undefined,
        projectId: place.projectId || null,
        headingId: place.headingId || null,
        areaId: place.areaId || null,
        parentId: context.parentId || null,
      },
      text.value,
      now(),
    );
    return {
      ...input,
      id: itemId.value,
      ...(notesHoldContent.value && notes.value && { body: notes.value }),
    };
  }

  function retryPatch(): ItemPatch {
    const place = destination.value;
    return {
      title: title.value,
      type: effectiveType.value,
      tags: tags.value.length > 0 ? tags.value : undefined,
      body: notesHoldContent.value ? (notes.value ?? undefined) : undefined,
      scheduledFor: effectiveDay.value ?? undefined,
      someday: effectiveSomeday.value,
      evening: effectiveEvening.value,
      priority: priority.value ?? undefined,
      projectId: place.projectId ?? null,
      headingId: place.projectId ? (place.headingId ?? null) : null,
      areaId: place.areaId ?? null,
      parentId: deps.context().parentId ?? null,
    } as ItemPatch;
  }

  async function writeCapture(): Promise<void> {
    const transactionId = itemId.value;
    const target = targetNow();
    const { writer } = target;
    await staging.moveStagedImages(target);
    let id: string;
    if (created.value) {
      if (created.value.engine !== target.engine) throw new Error(DESTINATION_CHANGED);
      id = created.value.id;
      await writer.update(id, retryPatch(), { transactionId });
    } else {
      const input = createInput();
      const item = await writer.create(input, { transactionId });
      deps.trackItemCreated(item.type ?? input.type ?? 'task', 'quick_add');
      created.value = { id: item.id, engine: target.engine, writer };
      id = item.id;
    }
    const { remindAt, recurrence } = reading.value;
    if (remindAt !== null && reminderWrittenFor !== id) {
      await deps.addReminder(id, target.scopeId ?? deps.activeWorkspaceId(), remindAt);
      reminderWrittenFor = id;
    }
    if (recurrence && repeatWrittenFor !== id) {
      await writer.setRecurrence(id, recurrence, { transactionId });
      repeatWrittenFor = id;
    }
    await staging.dropUnreferencedImages(transactionId);
    await staging.commitStagedImages(target, id, transactionId);
  }

  /** Saves the item; `stay` keeps the dialog open for the next one. Answers whether it saved. */
  async function save(stay: boolean): Promise<boolean> {
    if (!canAdd.value || busy.value) return false;
    saving.value = true;
    try {
      await writeCapture();
    } catch {
      saveFailed.value = true;
      saving.value = false;
      return false;
    }
    saveFailed.value = false;
    saving.value = false;
    deps.trackUsage('feature_used', { feature: 'quick_add' });
    if (stay) {
      reset(true);
      await nextTick();
      deps.focusTitle?.();
    } else {
      staging.forget();
      deps.close();
    }
    return true;
  }

  /** Enter in the title: stays open with create more on, unless Ctrl or Cmd is held. */
  function submit(withPrimaryModifier: boolean): Promise<boolean> {
    return save(createMore.value && !withPrimaryModifier);
  }

  /** Escape, an outside click or the close button. */
  function askToClose(): void {
    if (busy.value) return;
    if (holdsInput.value) discardAsked.value = true;
    else deps.close();
  }

  function cancelDiscard(): void {
    if (discarding.value || discardFailed.value) return;
    discardAsked.value = false;
  }

  async function discard(): Promise<boolean> {
    if (saving.value || discarding.value) return false;
    discarding.value = true;
    discardFailed.value = false;
    saveFailed.value = false;
    staging.newGeneration();
    const item = created.value;
    try {
      await staging.deleteStagedAttachments();
      if (item) await item.writer.remove(item.id, { undoable: false });
      await staging.discardStagedImages();
      if (item) item.engine.bus.forgetTransaction(item.id);
    } catch {
      saveFailed.value = true;
      discardFailed.value = true;
      discarding.value = false;
      return false;
    }
    discarding.value = false;
    staging.forget();
    discardAsked.value = false;
    deps.close();
    return true;
  }

  /** After a failed discard: end the dialog, leaving what could not be removed to the next start. */
  function closeAfterFailedDiscard(): void {
    if (!discardFailed.value || discarding.value) return;
    staging.forget();
    discardFailed.value = false;
    saveFailed.value = false;
    discardAsked.value = false;
    deps.close();
  }

  function handedPlace(): CapturePlace {
    const place = destination.value;
    if (place.projectId) return { projectId: place.projectId, areaId: place.areaId };
    if (place.areaId) return { projectId: null, areaId: place.areaId };
    if (place.inbox === false) return { inbox: false, projectId: null, areaId: null };
    return { ...INBOX_PLACE };
  }

  function handedWhen(): CaptureWhen | null {
    if (pickedSomeday.value) return { day: null, evening: false, someday: true };
    const day = toDateKey(pickedDay.value);
    return day === null ? null : { day, evening: pickedEvening.value, someday: false };
  }

  /**
   * A paste into the title. Several lines go to the brain dump (answering true: the caller
   * cancels the paste) unless the capture is a subtask, goes to a shared workspace, or already
   * has notes or images.
   */
  function pasteIntoTitle(pasted: string, selection: TitleSelection): boolean {
    if (deps.context().parentId || destination.value.sharedScopeId !== null) return false;
    if (notesHoldContent.value || staging.staged.value.length > 0 || imagesPending.value) return false;
    const lines = splitPastedLines(pasted);
    if (lines.length < 2) return false;
    const glued = [...lines];
    glued[0] = text.value.slice(0, selection.start) + glued[0];
    glued[glued.length - 1] = glued[glued.length - 1] + text.value.slice(selection.end);
    const seed: BrainDumpSeed = { lines: glued, place: handedPlace(), when: handedWhen() };
    text.value = '';
    deps.close();
    deps.openBrainDump(seed);
    return true;
  }

  return {
    text,
    notes,
    pickedDay,
    pickedEvening,
    pickedSomeday,
    touched,
    typeOverride,
    priority,
    destination,
    createMore,
    expanded,
    discardAsked,
    itemId,
    created,
    saving,
    discarding,
    discardFailed,
    saveFailed,
    editorKey,
    busy,
    reading,
    effectiveSomeday,
    title,
    tags,
    effectiveType,
    effectiveDay,
    effectiveEvening,
    timeLabel,
    segments,
    canAdd,
    holdsInput,
    imagesPending,
    staging,
    open,
    reset,
    pickDay,
    pickEvening,
    toggleSomeday,
    pickSomeday,
    chooseType,
    choosePriority,
    chooseDestination,
    save,
    submit,
    askToClose,
    cancelDiscard,
    discard,
    closeAfterFailedDiscard,
    pasteIntoTitle,
  };
}

export type QuickAddModel = ReturnType<typeof createQuickAdd>;
