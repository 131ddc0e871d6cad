// The popover primitive's parts, for a popover the kit's `Popover` cannot shape: one opened at a
// point or a shared element through `PopoverAnchor`'s `reference`.
export { PopoverAnchor, PopoverContent, PopoverPortal, PopoverRoot, PopoverTrigger } from 'reka-ui';
export type { ReferenceElement } from 'reka-ui';
