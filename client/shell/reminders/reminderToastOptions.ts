/**
 * What the reminder toasts run on besides the page's own services: a test (or a page that hosts
 * them elsewhere) provides a feed, device settings, a platform, a clock or timers here.
 */
import type { InjectionKey } from 'vue';
import type { ReminderToastDependencies } from '@core';

export type ReminderToastOptions = Omit<ReminderToastDependencies, 'translate' | 'navigate'>;

export const REMINDER_TOAST_OPTIONS: InjectionKey<ReminderToastOptions> = Symbol('reminder-toast-options');
