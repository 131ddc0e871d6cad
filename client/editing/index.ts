// The public surface of capture and item editing. Other folders import only this, as '@editing'.
export { captureHighlights } from './capture/captureHighlights';
export type { HighlightPhrases } from './capture/captureHighlights';
export { captureToItemInput, parseCaptureText, placeFields } from './capture/captureParse';
export { EMPTY_WHEN, INBOX_PLACE } from './capture/captureTypes';
export { default as CaptureHighlightLayer } from './capture/components/CaptureHighlightLayer.vue';
export type {
  CaptureContext,
  CaptureLayerMetrics,
  CaptureParse,
  DumpDefaults,
  DumpLine,
  DumpLineReading,
  HighlightKind,
  HighlightSegment,
} from './capture/captureTypes';
export { dumpDefaultsFor, interpretDumpLine, newDumpLine, typePhraseOf } from './capture/dumpLines';
export { isPastDay } from './capture/pastDay';
export { default as QuickAddHost } from './capture/components/QuickAddHost.vue';
export { default as BrainDumpHost } from './brainDump/components/BrainDumpHost.vue';
export { createQuickAdd } from './capture/useQuickAdd';
export type { QuickAddDeps, QuickAddModel } from './capture/useQuickAdd';
export { splitPastedLines } from './capture/pastedLines';
export { addTag, extractHashTags, hasTag, normalizeTag, removeTag, sameTag, tagsByUse } from './capture/tags';
export {
  FALLBACK_TYPE_ICON,
  iconForType,
  itemTypeOf,
  NOTE_ICON,
  OPEN_SQUARE_ICON,
} from './icons/itemTypeIcons';
export { listExpandTransition, listFadeTransition } from './actions/transitions';
export type { TransitionHooks } from './actions/transitions';
export { useUndoableItems } from './actions/useUndoableItems';
export type { UndoableItems } from './actions/useUndoableItems';
export { default as CheckControl } from './completion/CheckControl.vue';
export {
  EXITING_MS,
  PENDING_MS,
  STORE_WAIT_MS,
  useItemCompletionGrace,
} from './completion/useItemCompletionGrace';
export type { GraceEntry, GracePhase, ItemCompletionGrace } from './completion/useItemCompletionGrace';
export {
  CALENDAR_PLUS_ICON,
  DOTS_ICON,
  FLAG_ICON,
  isPriority,
  MOON_ICON,
  PRIORITIES,
  PRIORITY_COLORS,
} from './pickers/priorities';
export {
  calendarGrid,
  dayOfValue,
  localMidnightIso,
  monthOfKey,
  nextWeekdayKey,
  QUICK_DAY_CHOICES,
  shiftMonth,
} from './pickers/quickDays';
export type { CalendarCell, CalendarMonth, QuickDayChoice, QuickDayId } from './pickers/quickDays';
export { default as DatePopover } from './pickers/DatePopover.vue';
export { default as PriorityMenu } from './pickers/PriorityMenu.vue';
export { default as ProjectRing } from './pickers/ProjectRing.vue';
export { ringPath } from './pickers/ringPath';
export type { RingShape } from './pickers/ringPath';
export { default as MiniCalendar } from './pickers/MiniCalendar.vue';
export { RichTextEditor } from './richText/lazyEditor';
export type {
  ImageResolver,
  ImageUpload,
  MentionCandidate,
  MentionItems,
  RichTextEditorProps,
} from './richText/editorTypes';
export { default as TextHistory } from './history/components/TextHistory.vue';
export {
  dayKeyAtHour,
  DESKTOP_ITEM_URL_PREFIX,
  duplicateInput,
  findMenuNode,
  itemActionNodes,
  itemUrl,
  useItemActionSources,
} from './actions/itemActions';
export type { ItemActionOptions, ItemActionSources, ItemActionSourcesFor } from './actions/itemActions';
export { useItemActions } from './actions/useItemActions';
export type { ItemActions } from './actions/useItemActions';
export { groupMenuForMobile } from './actions/groupMenuForMobile';
export { copyToClipboard } from './actions/clipboard';
export { default as AttachmentLightbox } from './attachments/components/AttachmentLightbox.vue';
export { default as DateTimePopover } from './pickers/components/DateTimePopover.vue';
export { chosenInstant, defaultStartInstant, startingChoice } from './pickers/dateTime';
export { default as RepeatSettings } from './pickers/components/RepeatSettings.vue';
export {
  FREQUENCY_CHOICES,
  MODE_CHOICES,
  frequencyChecked,
  frequencyLabelKey,
  frequencyMenu,
  modeLabelKey,
  modeMenu,
  modeOf,
  withFrequency,
  withMode,
} from './pickers/repeatMenus';
export type { FrequencyChoice, RepeatMode } from './pickers/repeatMenus';
export {
  draftRule,
  loadRepeatForm,
  nextPreview,
  unitText,
  validRepeatForm,
  weekdayNames,
} from './pickers/repeatForm';
export type { RepeatAnchor, RepeatForm, RepeatPreview } from './pickers/repeatForm';
export { default as ItemActionSheet } from './actions/ItemActionSheet.vue';
export { default as MobileActions } from './actions/MobileActions.vue';
export {
  composerOpen,
  countMountedComposer,
  enterSelectWith,
  openRegisteredComposer,
  primeMobileKeyboard,
  registerComposer,
  useTriageMode,
} from './composer/composerRegistry';
export type { ComposerHandle } from './composer/composerRegistry';
export { areaPath, destinationEntries, PATH_SEPARATOR, projectPath } from './destination/destinationModel';
export type {
  DestinationChoice,
  DestinationEntry,
  DestinationIcon,
  DestinationProps,
  DestinationScope,
  DestinationSources,
} from './destination/destinationModel';
export { default as ItemDestinationMenu } from './destination/ItemDestinationMenu.vue';
export { default as ItemDetailRow } from './rows/ItemDetailRow.vue';
export { default as ItemSupportHeader } from './rows/ItemSupportHeader.vue';
export { default as AttachmentsSection } from './attachments/components/AttachmentsSection.vue';
export { safeDownloadName, transferLabel } from './attachments/attachmentFiles';
export { default as ItemComposer } from './composer/ItemComposer.vue';
export {
  applyPick,
  clearedPick,
  freshPick,
  insertTag,
  isWhenActive,
  pickWhen,
  WHEN_STRIP,
  whenChip,
} from './composer/handPick';
export type { ChipLabels, ComposerPick, WhenChip, WhenChipIcon, WhenStripId } from './composer/handPick';
/** The item page, a separate chunk loaded when the route is first entered. */
export const loadItemPage = () => import('./screens/ItemPage.vue');
/** The page of an item of a shared workspace, a chunk of its own. */
export const loadSharedItemPage = () => import('./sharedItem/SharedItemPage.vue');
export { leaveItemPage } from './itemPage/itemPage';
export { default as AssigneePicker } from './assignee/AssigneePicker.vue';
export { default as AssigneeAvatar } from './assignee/AssigneeAvatar.vue';
export { memberLabel, personName } from './assignee/memberLabel';
