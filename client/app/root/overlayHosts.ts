/**
 * The app-wide overlay hosts, in the order they follow the frame. Each overlay's own issue adds
 * its host here in this order: Quick Add and the command palette as eager components, the brain
 * dump, shortcut help, the area, project and share dialogs and focus mode through
 * defineAsyncComponent, and the reminder toasts beside the toast and confirmation hosts.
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
}

export const OVERLAY_HOSTS: readonly OverlayHost[] = Object.freeze([
  { id: 'quickAdd', component: QuickAddHost },
  { id: 'command', component: CommandPaletteHost },
  { id: 'brainDump', component: BrainDumpHost },
  { id: 'shortcuts', component: ShortcutsHelpHost },
  {
    id: 'focus',
    component: defineAsyncComponent(() => import('@lists').then((lists) => lists.FocusModeHost)),
  },
  { id: 'container-dialogs', component: ContainerDialogs },
  { id: 'share', component: ShareRootHost },
  { id: 'toasts', component: ToastHost },
  { id: 'confirm', component: ConfirmHost },
  { id: 'reminders', component: ReminderToasts },
]);
