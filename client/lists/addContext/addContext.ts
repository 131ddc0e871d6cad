/** Where a new item goes: the record every way of starting an item is given. */

export interface AddContext {
  projectId?: string | null;
  areaId?: string | null;
  headingId?: string | null;
  parentId?: string;
  inbox?: boolean;
  type?: string;
  someday?: boolean;
  today?: boolean;
  evening?: boolean;
  scheduledFor?: string;
  tags?: string[];
  state?: string;
  priority?: string;
  title?: string;
}
