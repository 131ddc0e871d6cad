// The shared UI kit: the only place that imports the headless primitives. Other folders import
// it only as '@ui'.
export { default as Button } from './Button.vue';
export { default as IconButton } from './IconButton.vue';
export { default as Dialog } from './Dialog.vue';
export { default as BaseModal } from './BaseModal.vue';
export { default as ConfirmDialog } from './ConfirmDialog.vue';
export { default as AppMenu } from './AppMenu.vue';
export { default as MenuItem } from './MenuItem.vue';
export { default as MenuEntryIcon } from './MenuEntryIcon.vue';
export { default as ResponsiveActionMenu } from './ResponsiveActionMenu.vue';
export { default as ActionSheet } from './ActionSheet.vue';
export { default as Popover } from './Popover.vue';
export { default as ContextMenu } from './ContextMenu.vue';
export { default as Switch } from './Switch.vue';
export { default as Splitter } from './Splitter.vue';
export { default as Tooltip } from './Tooltip.vue';
export { default as MenuRow } from './MenuRow.vue';
export { default as MenuSeparator } from './MenuSeparator.vue';
export { default as MenuSubmenu } from './MenuSubmenu.vue';
export { entriesAt, isParent, runEntry, usesSheet } from './menuNode';
export type { IconWeight, MenuNode, MenuPresentation } from './menuNode';
export { FOCUSABLE_SELECTOR, focusableIn, useFocusTrap } from './useFocusTrap';
export type { FocusTrapOptions } from './useFocusTrap';
export { hideAppFromAssistiveTech, APP_ELEMENT_ID } from './hideAppFromAssistiveTech';
export { focusInitial, INITIAL_FOCUS_SELECTOR } from './initialFocus';
export { useNarrowWindow, NARROW_QUERY } from './useNarrowWindow';
export { PopoverAnchor, PopoverContent, PopoverPortal, PopoverRoot, PopoverTrigger } from './popoverParts';
export type { ReferenceElement } from './popoverParts';
