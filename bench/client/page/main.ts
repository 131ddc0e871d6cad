/**
 * The benchmark page: runs every suite in turn over real IndexedDB and
 * hands the measurements to the driver through window.runBenchmarks.
 */

import type { Measurement, Report } from "./measure";
import { adoption } from "./suites/adoption";
import { attachments } from "./suites/attachments";
import { backup } from "./suites/backup";
import { blobCache } from "./suites/blobCache";
import { capture } from "./suites/capture";
import { signIn } from "./suites/signIn";
import { commandPath } from "./suites/commandPath";
import { editing } from "./suites/editing";
import { inboxAdd } from "./suites/inboxAdd";
import { lists } from "./suites/lists";
import { listsScroll } from "./suites/listsInbox";
import { listTouch, listTriage } from "./suites/listTriage";
import { itemPage } from "./suites/itemPage";
import { paletteKeystroke } from "./suites/paletteKeystroke";
import { reminders } from "./suites/reminders";
import { sidebarCounts } from "./suites/sidebarCounts";
import { storeReloads } from "./suites/storeReloads";
import { sync } from "./suites/sync";
import { todayStartSuite } from "./suites/todayStart";

const SUITES: Readonly<
  Record<string, (report: Report) => Promise<Measurement[]>>
> = {
  storeReloads,
  commandPath,
  sync,
  blobCache,
  adoption,
  backup,
  attachments,
  signIn,
  editing,
  itemPage,
  reminders,
  lists,
  // The Inbox scrolled on a page of its own, as a person opens it and scrolls.
  listsScroll,
  // Moving and picking rows of the Inbox, and a board.
  listTriage,
  // Rows dragged with a finger: the driver gives this suite's page a touch screen.
  listTouch,
  // Adding to the Inbox among 0, 10,000 and 50,000 items, each on a database of its own.
  inboxAdd,
  paletteKeystroke,
  capture,
  sidebarCounts,
  todayStart: todayStartSuite,
};

declare global {
  interface Window {
    benchSuites: string[];
    /** The suites whose page the driver opens with a touch screen (a coarse primary pointer). */
    benchTouchSuites: string[];
    runBenchSuite(name: string): Promise<Measurement[]>;
  }
}

window.benchSuites = Object.keys(SUITES);
window.benchTouchSuites = ["listTouch"];
window.runBenchSuite = async (name) => {
  const suite = SUITES[name];
  if (suite === undefined) throw new Error(`no suite ${name}`);
  return suite((line) => console.log(`[${name}] ${line}`));
};
