/**
 * One item of a shared workspace, read from that workspace's own database and kept current with
 * its change notifications, and the writes the shared item page makes on it there.
 */
import { onScopeDispose, shallowRef, watch, type Ref } from 'vue';
import {
  addComment,
  deleteComment,
  editComment,
  engineForScope,
  itemWriter,
  type AppEngine,
  type Comment,
  type Item,
  type ItemPriority,
  type RecurrenceRule,
  type RichTextDoc,
} from '@core';

export interface SharedItem {
  loaded: Readonly<Ref<boolean>>;
  item: Readonly<Ref<Item | null>>;
  comments: Readonly<Ref<readonly Comment[]>>;
  subtasks: Readonly<Ref<readonly Item[]>>;
  rename(title: string): Promise<void>;
  complete(): Promise<void>;
  uncomplete(): Promise<void>;
  assign(assigneeId: string | null, assignedById: string): Promise<void>;
  schedule(day: string | null): Promise<void>;
  setPriority(priority: ItemPriority | null): Promise<void>;
  setRecurrence(rule: RecurrenceRule | null): Promise<void>;
  addSubtask(text: string): Promise<void>;
  toggleSubtask(id: string): Promise<void>;
  addComment(authorId: string, body: RichTextDoc): Promise<void>;
  editComment(id: string, body: RichTextDoc): Promise<void>;
  deleteComment(id: string): Promise<void>;
}

const byOrder = (a: Item, b: Item) => (a.order < b.order ? -1 : a.order > b.order ? 1 : 0);

export function useSharedItem(
  scopeIdSource: () => string,
  itemIdSource: () => string,
  engineFor: (scopeId: string) => AppEngine = engineForScope,
): SharedItem {
  const loaded = shallowRef(false);
  const item = shallowRef<Item | null>(null);
  const comments = shallowRef<readonly Comment[]>([]);
  const subtasks = shallowRef<readonly Item[]>([]);
  let pair = { scopeId: '', itemId: '' };
  let generation = 0;
  let unlisten: (() => void) | null = null;

  async function reload(): Promise<void> {
    const run = ++generation;
    const current = pair;
    if (!current.scopeId || !current.itemId) {
      item.value = null;
      comments.value = [];
      subtasks.value = [];
      loaded.value = true;
      return;
    }
    const { ctx } = engineFor(current.scopeId);
    let read: [Item | undefined, Comment[], Item[]];
    try {
      read = await Promise.all([
        ctx.items.get(current.itemId),
        ctx.comments.byItem(current.itemId),
        ctx.items.all(),
      ]);
    } catch (error) {
      console.error('[editing] could not read the shared item', error);
      return;
    }
    if (run !== generation || current !== pair) return;
    const [row, thread, all] = read;
    item.value = row && !row.deletedAt ? row : null;
    comments.value = thread.filter((comment) => !comment.deletedAt);
    subtasks.value = all
      .filter((entry) => entry.parentId === current.itemId && !entry.deletedAt)
      .sort(byOrder);
    loaded.value = true;
  }

  watch(
    [scopeIdSource, itemIdSource],
    ([scopeId, itemId]) => {
      unlisten?.();
      unlisten = null;
      pair = { scopeId, itemId };
      loaded.value = false;
      if (scopeId) unlisten = engineFor(scopeId).bus.onChange(() => void reload());
      void reload();
    },
    { immediate: true },
  );
  onScopeDispose(() => {
    unlisten?.();
    unlisten = null;
  });

  const writer = itemWriter(() => engineFor(pair.scopeId));
  /** Runs the write for the current item; nothing without both ids. Failures are logged: the next reload shows what is stored. */
  async function onItem(write: (itemId: string) => Promise<unknown>): Promise<void> {
    if (!pair.scopeId || !pair.itemId) return;
    try {
      await write(pair.itemId);
    } catch (error) {
      console.error('[editing] shared item write failed', error);
    }
  }

  return {
    loaded,
    item,
    comments,
    subtasks,
    rename: (title) => onItem((id) => writer.update(id, { title })),
    complete: () => onItem((id) => writer.complete(id)),
    uncomplete: () => onItem((id) => writer.uncomplete(id)),
    assign: (assigneeId, assignedById) => onItem((id) => writer.assign(id, assigneeId, assignedById)),
    schedule: (day) => onItem((id) => writer.schedule(id, day)),
    setPriority: (priority) => onItem((id) => writer.update(id, { priority: priority ?? undefined })),
    setRecurrence: (rule) => onItem((id) => writer.setRecurrence(id, rule)),
    async addSubtask(text) {
      const title = text.trim();
      const parent = item.value;
      if (title === '' || !loaded.value || !parent) return;
      await onItem((id) =>
        writer.create({
          title,
          parentId: id,
          projectId: parent.projectId ?? null,
          areaId: parent.areaId ?? null,
        }),
      );
    },
    async toggleSubtask(subtaskId) {
      const subtask = subtasks.value.find((entry) => entry.id === subtaskId);
      if (!subtask) return;
      await onItem(() => (subtask.completedAt ? writer.uncomplete(subtaskId) : writer.complete(subtaskId)));
    },
    // Comment writes report their failure: the page keeps the draft or the editing open.
    async addComment(authorId, body) {
      if (!pair.scopeId || !pair.itemId) return;
      await addComment(engineFor(pair.scopeId), { itemId: pair.itemId, authorId, body });
    },
    async editComment(id, body) {
      if (!pair.scopeId) return;
      await editComment(engineFor(pair.scopeId), id, body);
    },
    deleteComment: (id) => onItem(() => deleteComment(engineFor(pair.scopeId), id)),
  };
}
