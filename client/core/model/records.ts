/**
 * Record types of the local database. A record is a map of JSON values; a
 * member whose value is absent is not stored at all.
 */

export type JsonPrimitive = string | number | boolean | null;
export type JsonValue = JsonPrimitive | JsonValue[] | JsonObject;
export interface JsonObject {
  [member: string]: JsonValue | undefined;
}

/** ISO 8601 text in UTC with milliseconds (YYYY-MM-DDTHH:mm:ss.sssZ). */
export type IsoTime = string;
/** A calendar day as text "YYYY-MM-DD". */
export type DateKey = string;

/** Bookkeeping members carried by every row of a synced table. */
export interface RowBookkeeping {
  id: string;
  createdAt?: IsoTime;
  updatedAt?: IsoTime;
  /** Per member, the time of its last change; never lists itself. */
  _fieldTimes?: Record<string, IsoTime>;
  deletedAt?: IsoTime | null;
  deletionGroup?: string;
}

/** Any row of a synced table as the repositories see it. */
export interface SyncedRow extends RowBookkeeping {
  [member: string]: JsonValue | undefined;
}

/** One formatting mark of a text node. */
export interface RichTextMark {
  type: string;
  attrs?: JsonObject;
  [member: string]: JsonValue | undefined;
}

/** One node of a rich-text document as the editor writes it. */
export interface RichTextNode {
  type: string;
  text?: string;
  content?: RichTextNode[];
  marks?: RichTextMark[];
  attrs?: JsonObject;
  [member: string]: JsonValue | undefined;
}

/** A rich-text document: the node of type "doc". */
export interface RichTextDoc extends RichTextNode {
  type: 'doc';
}

export type RecurrenceFrequency = 'daily' | 'weekly' | 'monthly' | 'yearly';

export interface RecurrenceRule {
  freq: RecurrenceFrequency;
  interval?: number | null;
  /** 1 = Monday to 7 = Sunday. */
  weekdays?: number[];
  dayOfMonth?: number;
  monthOfYear?: number;
  /** "after-completion", or anything else for a fixed schedule. */
  mode?: string;
  until?: IsoTime;
  timeZone?: string;
  [member: string]: JsonValue | undefined;
}

/** A web link or a product reference stored on an item, unique by uri. */
export interface ItemLink {
  uri: string;
  title?: string;
  kind?: string;
  [member: string]: JsonValue | undefined;
}

/** An older reminder held inside an item row. */
export interface EmbeddedReminder {
  id: string;
  at: IsoTime;
  seriesReminderId?: string;
  /** Absent or "local". */
  channel?: string;
  [member: string]: JsonValue | undefined;
}

export type ItemPriority = 'urgent' | 'high' | 'normal' | 'low';

export interface Item extends SyncedRow {
  type: string;
  title: string;
  state: string;
  order: string;
  projectId: string | null;
  areaId: string | null;
  parentId: string | null;
  headingId?: string | null;
  inbox?: boolean;
  /** "manual" or "brain_dump". */
  source: string;
  createdBy: string;
  scheduledFor?: DateKey | null;
  startAt?: string;
  endAt?: string;
  dueAt?: string;
  /** One of ItemPriority; rows from elsewhere may carry other texts. */
  priority?: string;
  tags?: string[];
  someday?: boolean;
  evening?: boolean;
  body?: RichTextDoc;
  assigneeId?: string | null;
  assignedById?: string | null;
  completedAt?: IsoTime;
  recurrence?: RecurrenceRule | null;
  recurrenceParentId?: string;
  links?: ItemLink[];
  reminders?: EmbeddedReminder[];
}

export interface Project extends SyncedRow {
  name: string;
  note?: RichTextDoc;
  areaId: string | null;
  parentId: string | null;
  workflowId: string;
  order: string;
  someday?: boolean;
  archived?: boolean;
  completedAt?: IsoTime;
}

export interface Area extends SyncedRow {
  name: string;
  color: string;
  icon: string;
  parentId: string | null;
  order: string;
  archived?: boolean;
}

export interface Heading extends SyncedRow {
  projectId: string;
  title: string;
  order: string;
}

export interface Comment extends SyncedRow {
  itemId: string;
  parentId: string | null;
  authorId: string;
  body: RichTextDoc;
  editedAt?: IsoTime;
}

export type FileStatus = 'local' | 'uploading' | 'stored';

export interface Attachment extends SyncedRow {
  itemId: string | null;
  commentId: string | null;
  filename: string;
  mime: string;
  size: number;
  checksum: string;
  width?: number;
  height?: number;
  storageKey: string | null;
  thumbKey: string | null;
  status: FileStatus;
}

export interface Asset extends SyncedRow {
  kind: 'icon';
  projectId: string | null;
  areaId: string | null;
  mime: string;
  size: number;
  checksum: string;
  width?: number;
  height?: number;
  storageKey: string | null;
  status: FileStatus;
}

export type ReminderAnchor = 'absolute' | 'scheduledFor' | 'dueAt';

export interface PersonalReminder extends SyncedRow {
  itemId: string;
  scopeId: string | null;
  at: IsoTime;
  anchor?: ReminderAnchor;
  offsetMinutes?: number;
  deviceId?: string | null;
  seriesReminderId?: string | null;
  itemWorkspaceId?: string | null;
}

export interface FieldChange {
  field: string;
  from: JsonValue;
  to: JsonValue;
  [member: string]: JsonValue | undefined;
}

export type ActivitySubjectType = 'item' | 'project' | 'area';
export type ActivityOp = 'create' | 'update' | 'delete' | 'restore';

export interface ActivityEvent extends SyncedRow {
  subjectType: ActivitySubjectType;
  subjectId: string;
  actorId: string | null;
  actor: string;
  op: ActivityOp;
  changes: FieldChange[];
  transactionId?: string;
}

/** An opaque row of workflows, conversations, messages or memories. */
export interface OpaqueRow {
  id: string;
  [member: string]: JsonValue | undefined;
}

export type RevisionSourceTable = 'items' | 'comments';
export type RevisionReason = 'edit' | 'conflict' | 'restore';

export interface Revision {
  /** The record id, ":" and the SHA-256 of the body's compact JSON text. */
  id: string;
  recordId: string;
  sourceTable: RevisionSourceTable;
  body: RichTextDoc;
  sourceUpdatedAt: IsoTime;
  createdAt: IsoTime;
  updatedAt: IsoTime;
  reason: RevisionReason;
}

export interface CommandDescriptor {
  kind: string;
  payload: JsonValue;
}

export interface ActionRecord {
  id: string;
  kind: string;
  payload: JsonValue;
  changedFields?: string[];
  inverse: CommandDescriptor;
  actor: string;
  transactionId?: string;
  undoable?: boolean;
  createdAt: IsoTime;
}

export interface OutboxTicket {
  /** The table name, ":" and the record id. */
  id: string;
  table: string;
  recordId: string;
  /** A random UUID, rewritten by every local write of the row. */
  version: string;
  /** After a hard delete: the tombstone pushed in place of the vanished row. */
  deletedRecord?: SyncedRow;
}

export interface MetaEntry {
  key: string;
  value: JsonValue;
}

export interface LocalFile {
  id: string;
  buffer: ArrayBuffer | Uint8Array;
  mime: string;
  checksum: string;
  size: number;
}
