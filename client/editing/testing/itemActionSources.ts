/**
 * Item menu sources that record every write instead of making it: two projects (House in area a1,
 * Garden), two headings of House, a fixed Monday morning in Berlin.
 */
import type { Heading, Project } from '@core';
import { makeHeading, makeItem, makeProject } from '@core/testing';
import { useI18n } from '@i18n';
import type { ItemActionSources } from '../actions/itemActions';

const { t, momentLabel } = useI18n();

interface Recorded {
  calls: Array<[string, ...unknown[]]>;
  toasts: Array<{ message: string; action?: { label: string; run: () => void } }>;
  copied: string[];
}

export function recordingSources(overrides: Partial<ItemActionSources> = {}) {
  const recorded: Recorded = { calls: [], toasts: [], copied: [] };
  const write =
    (name: string) =>
    (...args: unknown[]) => {
      recorded.calls.push([name, ...args]);
      return Promise.resolve(name === 'create' ? makeItem('copy-1') : undefined);
    };
  const headings: Heading[] = [
    makeHeading('h1', 'p1', { title: 'Phase one' }),
    makeHeading('h2', 'p1', { title: '' }),
  ];
  const sources: ItemActionSources = {
    items: {
      update: write('update'),
      complete: write('complete'),
      uncomplete: write('uncomplete'),
      schedule: write('schedule'),
      setEvening: write('setEvening'),
      setSomeday: write('setSomeday'),
      create: write('create'),
      setRecurrence: write('setRecurrence'),
    } as unknown as ItemActionSources['items'],
    setItemHeading: write('setItemHeading'),
    projects: [
      makeProject('p1', { name: 'House', areaId: 'a1' }),
      makeProject('p2', { name: 'Garden' }),
    ] as Project[],
    headingsOf: (projectId) => headings.filter((heading) => heading.projectId === projectId),
    headingsById: new Map(headings.map((heading) => [heading.id, heading])),
    reminders: [],
    addReminder: write('addReminder'),
    removeReminder: write('removeReminder'),
    openQuickAdd: write('openQuickAdd'),
    openCreateProject: write('openCreateProject'),
    openItem: write('openItem'),
    openWindow: write('openWindow'),
    trackUsage: write('trackUsage'),
    copy: (text) => {
      recorded.copied.push(text);
      return Promise.resolve();
    },
    toast: (message, action) => void recorded.toasts.push(action ? { message, action } : { message }),
    t,
    momentLabel: (value) => momentLabel(value),
    // Monday 21 December 2026, 11:00 in Berlin.
    now: () => new Date('2026-12-21T10:00:00.000Z'),
    desktop: false,
    origin: 'https://app.example',
    ...overrides,
  };
  return { sources, recorded };
}
