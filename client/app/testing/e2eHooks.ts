/**
 * Hooks of the end-to-end build (vite --mode e2e), reached from tests as window.__cvnTest. The
 * entry imports this module only in that build; production files never hold it.
 */

import { engineOf, updateItem, type Area, type Heading, type Item, type Project } from '@core';
import { useSession } from '@sync';
import { startedServices } from '../root/startedServices';
import { canGoBack } from '@shell';

export interface SeedFixture {
  areas?: Area[];
  projects?: Project[];
  headings?: Heading[];
  items?: Item[];
}

export interface TestHooks {
  /** Resolves once start-up has finished, mounted or failed, and the mounted root takes keys. */
  ready(): Promise<void>;
  /** Writes the rows through the installed engine's repositories, then tells the stores. */
  seed(fixture: SeedFixture): Promise<void>;
  /** Whether the app offers Back at the current entry. */
  canGoBack(): boolean;
  /** Changes an item through the command bus, as one undoable step. */
  updateItem(id: string, patch: Partial<Item>): Promise<void>;
  /** The stored item, deleted or not, or null. */
  item(id: string): Promise<Item | null>;
  /** Signs the device out as the account's Sign out does: the service ends the session, the device forgets it. */
  signOut(): Promise<void>;
}

declare global {
  interface Window {
    __cvnTest?: TestHooks;
  }
}

export function installTestHooks(started: Promise<void>): void {
  window.__cvnTest = {
    ready: () => started.then(() => startedServices() ?? undefined),
    async seed(fixture) {
      const { ctx, bus } = engineOf(null);
      if (fixture.areas?.length) await ctx.areas.putMany(fixture.areas);
      if (fixture.projects?.length) await ctx.projects.putMany(fixture.projects);
      if (fixture.headings?.length) await ctx.headings.putMany(fixture.headings);
      if (fixture.items?.length) await ctx.items.putMany(fixture.items);
      bus.notifyChange();
    },
    canGoBack,
    async updateItem(id, patch) {
      await updateItem(engineOf(null), id, patch);
    },
    async item(id) {
      return (await engineOf(null).ctx.items.get(id)) ?? null;
    },
    signOut: () => useSession().signOut(),
  };
}
