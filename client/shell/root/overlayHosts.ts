/**
 * The app-wide overlay hosts, in the order they follow the frame. Each overlay's own issue adds
 * its host here in this order: Quick Add and the command palette as eager components, the brain
 * dump, shortcut help, the area, project and share dialogs and focus mode through
 * defineAsyncComponent, and the reminder toasts beside the toast and confirmation hosts.
 */
import type { Component } from 'vue';
import { QuickAddHost } from '@editing';
import ConfirmHost from '../dialogs/ConfirmHost.vue';
import ShortcutsHelpHost from '../keys/ShortcutsHelpHost.vue';
import ReminderToasts from '../reminders/ReminderToasts.vue';
import ToastHost from '../toast/ToastHost.vue';

export interface OverlayHost {
  id: string;
  component: Component;
}

export const OVERLAY_HOSTS: readonly OverlayHost[] = Object.freeze([
  { id: 'quickAdd', component: QuickAddHost },
  { id: 'shortcuts', component: ShortcutsHelpHost },
  { id: 'toasts', component: ToastHost },
  { id: 'confirm', component: ConfirmHost },
  { id: 'reminders', component: ReminderToasts },
]);
