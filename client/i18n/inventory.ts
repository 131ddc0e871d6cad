/**
 * The key inventory: the placeholders each key's texts carry, the keys that are plural objects and
 * the prefixes screens complete at run time, over the keys of keyInventory.ts. The tables are
 * checked against it.
 */
import {
  INVENTORY_SECTIONS,
  PLACEHOLDER_NAMES,
  type InventorySection,
  type PlaceholderName,
  type TextKey,
} from './keyInventory';

export { INVENTORY_SECTIONS, PLACEHOLDER_NAMES };
export type { InventorySection };

export const PLACEHOLDERS = {
  'reliability.deadlineAt': ['date'],
  'trash.alsoItems': ['count'],
  'trash.restored': ['title'],
  'usability.backupProgress': ['done', 'total'],
  'usability.restoreSummary': ['added', 'updated', 'kept', 'files'],
  'usability.lastExport': ['date'],
  'usability.updateVersionAvailable': ['version'],
  'usability.updateTitle': ['version'],
  'usability.updateReleased': ['date'],
  'usability.updateInstalled': ['version'],
  'a11y.completeItem': ['title'],
  'a11y.reopenItem': ['title'],
  'planning.addOn': ['date'],
  'planning.addColumn': ['column'],
  'assignments.fromShared': ['name'],
  'notifications.unreadBadge': ['count'],
  'apiKeysSettings.testOk': ['workspace'],
  'apiKeysSettings.expiryDays': ['count'],
  'apiKeysSettings.created': ['date'],
  'apiKeysSettings.lastUsed': ['date'],
  'apiKeysSettings.expiresOn': ['date'],
  'today.overdue': ['count'],
  'today.section': ['count'],
  'today.shared': ['count'],
  'today.doneToday': ['count'],
  'triage.deletedToast': ['count'],
  'triage.movedToast': ['count'],
  'triage.completedToast': ['count'],
  'triage.selected': ['count'],
  'logbook.showMore': ['count'],
  'feedback.attachLimit': ['max'],
  'heading.menu': ['title'],
  'heading.addIn': ['title'],
  'heading.toProjectDone': ['title'],
  'heading.removeConfirmTitle': ['title'],
  'heading.removeConfirmBody': ['count'],
  'project.completedToast': ['name'],
  'project.parkedToast': ['name'],
  'quickAdd.recognized': ['phrase'],
  'tags.remove': ['tag'],
  'tags.emptySub': ['tag'],
  'listView.openGroup': ['name'],
  'entity.progress': ['percent'],
  'entity.moveToListConfirmTitle': ['list'],
  'entity.moveToListConfirmProject': ['name'],
  'entity.moveToListConfirmArea': ['name'],
  'entity.makePersonalConfirmTitle': ['name'],
  'entity.shareDescription': ['name'],
  'entity.shareInviteSent': ['email'],
  'entity.sharedWorkspaceName': ['name'],
  'brainDump.add': ['count'],
  'brainDump.asRest': ['value'],
  'brainDump.added': ['count', 'place'],
  'brainDump.addedAll': ['count'],
  'focus.remaining': ['count'],
  'account.newAccountSubtitle': ['email'],
  'account.ageBelowMinimum': ['age'],
  'account.codeSubtitle': ['email'],
  'account.resendIn': ['n'],
  'account.syncedAt': ['time'],
  'account.minutesAgo': ['n'],
  'account.hoursAgo': ['n'],
  'join.joinedTitle': ['name'],
  'workspaceSettings.storageUsedOf': ['used', 'quota'],
  'workspaceSettings.linkExpires': ['date'],
  'workspaceSettings.linkUses': ['used', 'max'],
  'workspaceSettings.leaveConfirm': ['name'],
  'workspaceSettings.deleteExplain': ['name'],
  'workspaceSettings.deleteConfirmLabel': ['name'],
  'workspaceSettings.deleteScheduled': ['date'],
  'workspaceSettings.memberCount': ['count'],
  'workspaceSettings.pendingInviteCount': ['count'],
  'workspaceSettings.storageOwnership': ['owner'],
  'workspaceAudit.eventCount': ['count'],
  'workspaceAudit.actor': ['actor'],
  'workspaceAudit.roleChange': ['before', 'after'],
  'workspaceAudit.requestId': ['requestId'],
  'workspaceAudit.accessDeniedReason': ['reason'],
  'starter.completeNote': ['undo'],
  'starter.findNote': ['search'],
  'settings.helpSupportDesc': ['email'],
  'settings.reorderSection': ['item'],
  'settings.imported': ['count'],
  'settings.updatesAvailable': ['version'],
  'settings.updatesSkipped': ['version'],
  'todoistImport.summary': ['projects', 'tasks'],
  'todoistImport.summaryHeadings': ['projects', 'headings', 'tasks'],
  'todoistImport.done': ['tasks', 'projects'],
  'todoistImport.doneHeadings': ['tasks', 'projects', 'headings'],
  'todoistImport.progress': ['done', 'total'],
  'datetime.minAgo': ['n'],
  'datetime.hoursAgo': ['n'],
  'datetime.daysAgo': ['n'],
  'datetime.monthsAgo': ['n'],
  'datetime.yearsAgo': ['n'],
} as const satisfies Partial<Record<TextKey, readonly PlaceholderName[]>>;

/** Keys that are plural objects, per language; `workspaceSettings.pendingInviteCount` only in Russian. */
export const PLURAL_KEYS = {
  ru: [
    'trash.alsoItems',
    'heading.removeConfirmBody',
    'brainDump.add',
    'brainDump.added',
    'brainDump.addedAll',
    'focus.remaining',
    'workspaceSettings.memberCount',
    'workspaceSettings.pendingInviteCount',
    'workspaceAudit.eventCount',
  ],
  en: [
    'trash.alsoItems',
    'heading.removeConfirmBody',
    'brainDump.add',
    'brainDump.added',
    'brainDump.addedAll',
    'focus.remaining',
    'workspaceSettings.memberCount',
    'workspaceAudit.eventCount',
  ],
} as const satisfies Record<'ru' | 'en', readonly TextKey[]>;

/** One prefix that screens complete at run time, with every completion they may use. */
export interface KeyPrefix {
  readonly prefix: string;
  readonly completions: readonly string[];
}

function sectionKeys(name: string): readonly string[] {
  return INVENTORY_SECTIONS.find((section) => section.name === name)?.keys ?? [];
}

/** The last segments of a section's three-segment keys under one group ("eventType"). */
function subsectionKeys(name: string, group: string): readonly string[] {
  return sectionKeys(name)
    .filter((key) => key.startsWith(`${group}.`))
    .map((key) => key.slice(group.length + 1));
}

const ROLES = ['owner', 'admin', 'member', 'guest'] as const;
const ITEM_TYPES = ['task', 'idea', 'note', 'goal', 'question', 'decision', 'event', 'read'] as const;
const REPEAT_FREQUENCIES = ['daily', 'weekly', 'monthly', 'yearly'] as const;

export const PREFIXES = [
  {
    prefix: 'nav.',
    // Navigation target kinds and sidebar section ids that have a text.
    completions: [
      'today',
      'home',
      'inbox',
      'upcoming',
      'anytime',
      'someday',
      'logbook',
      'trash',
      'settings',
      'workspace',
      'assignments',
      'shared',
      'areas',
      'ideas',
    ],
  },
  { prefix: 'itemType.', completions: ITEM_TYPES },
  { prefix: 'itemTypePlural.', completions: ITEM_TYPES },
  { prefix: 'workflow.', completions: ['simple', 'linear', 'gtd', 'kanban'] },
  { prefix: 'workflowState.', completions: sectionKeys('workflowState') },
  { prefix: 'priority.', completions: ['none', 'low', 'normal', 'high', 'urgent'] },
  { prefix: 'displayProp.', completions: ['type', 'priority', 'date', 'subtasks', 'tags'] },
  {
    prefix: 'accent.',
    completions: ['zinc', 'indigo', 'rose', 'amber', 'teal', 'violet', 'green', 'slate'],
  },
  {
    prefix: 'capability.',
    completions: ['simpleLabel', 'simpleDesc', 'standardLabel', 'standardDesc', 'powerLabel', 'powerDesc'],
  },
  {
    prefix: 'shortcuts.',
    // The rows of the shortcut help: every key but the dialog's title.
    completions: sectionKeys('shortcuts').filter((key) => key !== 'title'),
  },
  { prefix: 'datePick.', completions: ['today', 'tomorrow', 'weekend', 'nextWeek'] },
  { prefix: 'repeat.', completions: REPEAT_FREQUENCIES },
  { prefix: 'itemDetail.repeat', completions: ['Daily', 'Weekly', 'Monthly', 'Yearly'] },
  { prefix: 'account.role.', completions: ROLES },
  { prefix: 'account.inviteStatus.', completions: ['pending', 'accepted', 'revoked'] },
  { prefix: 'workspaceSettings.type.', completions: ['personal', 'company', 'shared'] },
  { prefix: 'workspaceSettings.rolePolicy.', completions: ROLES },
  {
    prefix: 'workspaceAudit.eventType.',
    completions: subsectionKeys('workspaceAudit', 'eventType'),
  },
  {
    prefix: 'workspaceAudit.error.',
    completions: ['api_unavailable', 'audit_forbidden', 'audit_load_failed'],
  },
  { prefix: 'settings.legal.', completions: ['privacy', 'terms', 'offer'] },
  { prefix: 'feedback.type.', completions: ['feedback', 'bug', 'idea'] },
] as const satisfies readonly KeyPrefix[];

/** Every key of the inventory, in table order. */
export const ALL_TEXT_KEYS: readonly TextKey[] = INVENTORY_SECTIONS.flatMap((section) =>
  section.keys.map((key) => `${section.name}.${key}` as TextKey),
);

/** The section names in table order. */
export const SECTION_NAMES: readonly string[] = INVENTORY_SECTIONS.map((section) => section.name);

/** The placeholder names a key's texts carry; none for a key without placeholders. */
export function placeholdersOf(key: string): readonly PlaceholderName[] {
  return (PLACEHOLDERS as Partial<Record<string, readonly PlaceholderName[]>>)[key] ?? [];
}
