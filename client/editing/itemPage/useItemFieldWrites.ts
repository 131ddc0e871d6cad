/**
 * What the item page's fields write: each choice is one store operation on the item, a move offers
 * to take itself back, and reminders are added one at a time.
 */
import { useItemsStore, type Item, type RecurrenceRule, type WorkflowState } from '@core';
import { useI18n } from '@i18n';
import { showToast } from '@shell';
import type { DestinationChoice } from '../destination/destinationModel';

type ItemsStore = ReturnType<typeof useItemsStore>;

/** The fields a move changes, as they were before it. */
export type PlaceFields = Pick<
  Item,
  'projectId' | 'headingId' | 'parentId' | 'areaId' | 'inbox' | 'scheduledFor' | 'someday' | 'evening'
>;

export function placeFieldsOf(item: Item): PlaceFields {
  return {
    projectId: item.projectId ?? null,
    headingId: item.headingId ?? null,
    parentId: item.parentId,
    areaId: item.areaId ?? null,
    inbox: item.inbox,
    scheduledFor: item.scheduledFor,
    someday: item.someday,
    evening: item.evening,
  };
}

/** The patch that moves an item to a chosen place; the Inbox also clears its parent and its day. */
export function movePatch(place: DestinationChoice): Partial<Item> {
  const inbox = place.inbox === true;
  const patch: Partial<Item> = { projectId: place.projectId, areaId: place.areaId, inbox };
  if (place.headingId !== undefined) patch.headingId = place.headingId;
  if (inbox) Object.assign(patch, { parentId: null, scheduledFor: null, someday: false, evening: false });
  return patch;
}

export interface ReminderAdderDeps {
  /** The page's item id now, or null without an item. */
  currentItemId(): string | null;
  ensurePermission(): Promise<boolean>;
  add(at: string, anchor: 'absolute' | 'dueAt', offsetMinutes?: number): Promise<unknown>;
  failed(): void;
}

export type ReminderAdder = (
  at: string,
  anchor?: 'absolute' | 'dueAt',
  offsetMinutes?: number,
) => Promise<void>;

/**
 * Adds a reminder to the page's item. One add runs at a time (a second request meanwhile is
 * ignored), and an add whose item changed during the permission request is abandoned.
 */
export function createReminderAdder(deps: ReminderAdderDeps): ReminderAdder {
  let running = false;
  return async (at, anchor = 'absolute', offsetMinutes) => {
    const itemId = deps.currentItemId();
    if (itemId === null || running) return;
    running = true;
    try {
      // A refused or failing permission request does not stop the add.
      await deps.ensurePermission().catch(() => false);
      if (deps.currentItemId() !== itemId) return;
      await deps.add(at, anchor, offsetMinutes);
    } catch {
      deps.failed();
    } finally {
      running = false;
    }
  };
}

export interface ItemFieldWrites {
  chooseState(state: WorkflowState): Promise<unknown>;
  markDone(): void;
  markOpen(): Promise<unknown>;
  chooseDay(day: string | null): Promise<unknown>;
  chooseEvening(): Promise<unknown>;
  chooseSomeday(): Promise<unknown>;
  setDeadline(instant: string): Promise<unknown>;
  clearDeadline(): Promise<unknown>;
  setRecurrence(rule: RecurrenceRule | null): Promise<unknown>;
  moveItemTo(place: DestinationChoice): Promise<void>;
  moveToAnytime(): Promise<unknown>;
  setPriority(priority: string | undefined): Promise<unknown>;
  setTags(tags: string[]): Promise<unknown>;
  setType(type: string): Promise<unknown>;
}

export interface CompletionControl {
  isPending(id: string): boolean;
  scheduleComplete(item: Item): void;
  cancelCompletion(id: string): void;
}

export function useItemFieldWrites(
  current: () => Item | undefined,
  completion: CompletionControl,
  store: ItemsStore = useItemsStore(),
): ItemFieldWrites {
  const { t } = useI18n();
  const idle = Promise.resolve();
  const withItem = <T>(write: (item: Item) => Promise<T>): Promise<T | void> => {
    const item = current();
    return item ? write(item) : idle;
  };
  const patch = (fields: Partial<Item>) => withItem((item) => store.update(item.id, fields));

  async function moveItemTo(place: DestinationChoice): Promise<void> {
    const item = current();
    if (!item) return;
    const before = placeFieldsOf(item);
    try {
      await store.update(item.id, movePatch(place));
    } catch {
      return;
    }
    showToast(t('itemMenu.movedToast'), {
      label: t('command.undo'),
      run: () => void store.update(item.id, before).catch(() => undefined),
    });
  }

  return {
    chooseState: (state) =>
      withItem((item) =>
        store.update(item.id, {
          state: state.id,
          completedAt: state.kind === 'done' ? (item.completedAt ?? new Date().toISOString()) : undefined,
        }),
      ),
    markDone: () => {
      const item = current();
      if (item && !item.completedAt && !completion.isPending(item.id)) completion.scheduleComplete(item);
    },
    markOpen: () =>
      withItem(async (item) => {
        if (completion.isPending(item.id)) completion.cancelCompletion(item.id);
        else if (item.completedAt) await store.uncomplete(item.id);
      }),
    chooseDay: (day) =>
      withItem((item) =>
        day === null && item.someday
          ? store.update(item.id, { scheduledFor: null, evening: false, someday: false })
          : store.schedule(item.id, day),
      ),
    chooseEvening: () => withItem((item) => store.setEvening(item.id, true)),
    chooseSomeday: () => withItem((item) => store.setSomeday(item.id, true)),
    setDeadline: (instant) => patch({ dueAt: instant }),
    clearDeadline: () => patch({ dueAt: undefined }),
    setRecurrence: (rule) => withItem((item) => store.setRecurrence(item.id, rule)),
    moveItemTo,
    moveToAnytime: () => patch({ inbox: false }),
    setPriority: (priority) => patch({ priority }),
    setTags: (tags) => patch({ tags }),
    setType: (type) => patch({ type }),
  };
}
