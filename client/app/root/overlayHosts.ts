/**
 * The app-wide overlay hosts, in the order they follow the frame. Each overlay's own issue adds
 * its host here in this order: Quick Add and the command palette as eager components, the brain
 * dump, shortcut help, the area, project and share dialogs and focus mode through
 * defineAsyncComponent, and the reminder toasts beside the toast and confirmation hosts.
 *
 * A host marked `afterFirstFrame` is put in the page only once the start has drawn its first screen:
 * none of them shows anything until its overlay state asks for it, and each reads that state when
 * it mounts, so an overlay asked for sooner opens then. Quick Add, the palette, the toasts and the
 * confirmation stay from the start, ready for the first keystroke and the first message.
 */
import { defineAsyncComponent, type Component } from 'vue';
import { ContainerDialogs } from '@lists';
import { BrainDumpHost, QuickAddHost } from '@editing';
import ShortcutsHelpHost from '../keys/ShortcutsHelpHost.vue';
import CommandPaletteHost from '../palette/CommandPaletteHost.vue';
import { ConfirmHost, ReminderToasts, ShareRootHost, ToastHost } from '@shell';

export interface OverlayHost {
  id: string;
  component: Component;
  afterFirstFrame?: true;
}

export const OVERLAY_HOSTS: readonly OverlayHost[] = Object.freeze([
  { id: 'quickAdd', component: QuickAddHost },
  { id: 'command', component: CommandPaletteHost },
  { id: 'brainDump', afterFirstFrame: true, component: BrainDumpHost },
  { id: 'shortcuts', afterFirstFrame: true, component: ShortcutsHelpHost },
  {
    id: 'focus',
    afterFirstFrame: true,
    component: defineAsyncComponent(() => import('@lists').then((lists) => lists.FocusModeHost)),
  },
  { id: 'container-dialogs', afterFirstFrame: true, component: ContainerDialogs },
  { id: 'share', afterFirstFrame: true, component: ShareRootHost },
  { id: 'toasts', component: ToastHost },
  { id: 'confirm', component: ConfirmHost },
  { id: 'reminders', afterFirstFrame: true, component: ReminderToasts },
]);
