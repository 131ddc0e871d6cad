// The small interface the whole-app flows are written against, once for both roads: the real
// program window through WebDriver (webdriverDriver.ts) and the web build in Chromium through
// Playwright (playwrightDriver.ts). Page work is plain script text run in the page, so both
// roads run exactly the same code there.

export type Road = 'host' | 'chromium';

/** A point of the page in CSS pixels from the window's top left. */
export interface Point {
  x: number;
  y: number;
}

export interface FlowDriver {
  readonly road: Road;
  /** Goes to `path` of the app and waits until start-up has finished. */
  open(path?: string): Promise<void>;
  /**
   * Ends the app (the program, or the tab) and starts it again on the same data; waits for start-up.
   * `whileClosed` runs after the end and before the start.
   */
  restart(whileClosed?: () => Promise<void>): Promise<void>;
  /** Runs `body` as an async function in the page with `args`; answers its JSON result. */
  run<T>(body: string, ...args: unknown[]): Promise<T>;
  /** Clicks the element the page script `body` answers (an async function returning an element). */
  click(body: string, ...args: unknown[]): Promise<void>;
  /**
   * Gives files to the file input the page script `body` answers, as the file chooser does when a
   * person picks them: WebDriver's file upload in the real window, Playwright's in Chromium.
   */
  chooseFiles(paths: readonly string[], body: string, ...args: unknown[]): Promise<void>;
  /**
   * Runs `trigger` and answers the save dialog it opens with `path`, as a person types the place:
   * in the real window the program's own file chooser, typed into on the display; in Chromium
   * the download the page offers, saved there. Resolves once the dialog is answered.
   */
  saveFile(path: string, trigger: () => Promise<void>): Promise<void>;
  /** Types text into the focused element, key by key. */
  type(text: string): Promise<void>;
  /** Presses one key with modifiers, in Playwright's notation: "Enter", "Control+z", "Delete". */
  press(key: string): Promise<void>;
  /**
   * Opens an app link (corvane-quoma://...) the way the platform does while the app runs: the
   * program started a second time with the link (it hands the link to the running one and ends),
   * or, on the web, the link's own address of the app.
   */
  openLink(link: string): Promise<void>;
  /** Drags with the mouse from one point to another: press, move in steps, release. */
  drag(from: Point, to: Point): Promise<void>;
  /** The page's current URL. */
  url(): Promise<string>;
  /** Sets the size of the window (of the page, on the web); answers the page's inner size. */
  resize(width: number, height: number): Promise<{ width: number; height: number }>;
  /** Saves a screenshot of the window as <name>.png among the artefacts; answers its path. */
  screenshot(name: string): Promise<string>;
}

/** Waits for `probe` to answer something other than null, false or undefined; answers that. */
export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | null | false | undefined>,
  timeoutMs = 15_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== null && value !== false && value !== undefined) return value;
      last = value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${String(last)})`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/**
 * Page helpers, defined in the page before each flow's script (see PAGE_HELPERS_BODY's use):
 * stored rows straight from the app's IndexedDB, the list rows on screen.
 */
export const PAGE_HELPERS = `
  const storedRows = async (table) => {
    const names = (await indexedDB.databases()).map((d) => d.name)
      .filter((n) => n && n.startsWith('corvane') && !n.startsWith('corvane-blobs'));
    const rows = [];
    for (const name of names) {
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      if (db.objectStoreNames.contains(table)) {
        const all = await new Promise((resolve, reject) => {
          const request = db.transaction(table).objectStore(table).getAll();
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        rows.push(...all);
      }
      db.close();
    }
    return rows;
  };
  const dayKey = (offset = 0) => {
    const date = new Date();
    date.setDate(date.getDate() + offset);
    return date.getFullYear() + '-' + String(date.getMonth() + 1).padStart(2, '0') + '-' + String(date.getDate()).padStart(2, '0');
  };
  const seedItems = async (items) => {
    const iso = new Date().toISOString();
    await window.__cvnTest.seed({ items: items.map((item, index) => ({
      type: 'task', state: 'todo', order: 'V' + String(index).padStart(4, '0'), projectId: null, areaId: null,
      parentId: null, source: 'manual', createdBy: 'user', tags: [], createdAt: iso, updatedAt: iso, ...item,
    })) });
  };
  const rowsOnScreen = () => [...document.querySelectorAll('main [role="listitem"][data-item-id]')]
    .map((row) => ({ id: row.dataset.itemId, title: document.getElementById('item-title-' + row.dataset.itemId)?.textContent?.trim() ?? '', done: row.classList.contains('is-done') }));
`;
