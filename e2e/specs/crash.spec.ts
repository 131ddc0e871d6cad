// The page's process killed in the middle of a burst of edits: after the restart every edit whose
// write had committed is there with its log entry, its activity and a new outbox ticket, and no
// edit is there in part.
import type { Page } from "@playwright/test";
import {
  expect,
  openApp,
  presetScript,
  test,
  waitForStart,
} from "../support/fixtures";

const ITEMS = 300;

interface StoredState {
  titles: Record<string, string>;
  tickets: Record<string, string>;
  logged: string[];
  activity: string[];
}

/** Reads the rows of the installed database straight from IndexedDB. */
function readStored(page: Page): Promise<StoredState> {
  return page.evaluate(async () => {
    const names = (await indexedDB.databases()).map(
      (entry) => entry.name ?? "",
    );
    const name =
      names.find(
        (entry) => entry === "corvane" || entry.startsWith("corvane:u:"),
      ) ?? "corvane";
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open(name);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const all = (table: string) =>
      new Promise<Record<string, unknown>[]>((resolve, reject) => {
        const request = db.transaction(table).objectStore(table).getAll();
        request.onsuccess = () =>
          resolve(request.result as Record<string, unknown>[]);
        request.onerror = () => reject(request.error);
      });
    const [items, tickets, actions, activity] = await Promise.all(
      ["items", "syncOutbox", "actions", "activity"].map(all),
    );
    db.close();
    const subject = (row: Record<string, unknown>) =>
      (row.payload as { id?: string } | undefined)?.id ?? "";
    return {
      titles: Object.fromEntries(
        items!.map((row) => [row.id as string, row.title as string]),
      ),
      tickets: Object.fromEntries(
        tickets!.map((row) => [row.id as string, row.version as string]),
      ),
      logged: actions!.filter((row) => row.kind === "item.put").map(subject),
      activity: activity!
        .filter((row) => row.subjectType === "item" && row.op === "update")
        .map((row) => row.subjectId as string),
    };
  });
}

test("a killed page keeps every committed edit whole and none in part", async ({
  page,
  context,
}) => {
  await openApp(page, "/");
  await page.evaluate(async (count) => {
    const iso = new Date().toISOString();
    await window.__cvnTest!.seed({
      items: Array.from({ length: count }, (_, index) => ({
        id: `crash-${String(index).padStart(4, "0")}`,
        title: "before",
        type: "task",
        order: `V${String(index).padStart(4, "0")}`,
        inbox: true,
        tags: [],
        evening: false,
        someday: false,
        createdAt: iso,
        updatedAt: iso,
      })),
    });
  }, ITEMS);
  const seeded = await readStored(page);

  // The renderer process is killed as the system would kill it; the browser's own process, which
  // holds the storage, goes on. Only this test's page runs in this browser now. Its process is
  // looked up before the burst, so that the kill follows the twentieth commit at once, long before
  // the burst could end even on a slow machine.
  const browserSession = await context.browser()!.newBrowserCDPSession();
  const { processInfo } = (await browserSession.send(
    "SystemInfo.getProcessInfo",
  )) as {
    processInfo: { type: string; id: number }[];
  };

  // Edits one after another, each started when the one before has committed, until the page dies.
  await page.evaluate((count) => {
    const committed: string[] = [];
    (window as unknown as { committed: string[] }).committed = committed;
    void (async () => {
      for (let index = 0; index < count; index += 1) {
        const id = `crash-${String(index).padStart(4, "0")}`;
        await window.__cvnTest!.updateItem(id, { title: `after ${index}` });
        committed.push(id);
      }
    })();
  }, ITEMS);
  const committedBefore = (await (
    await page.waitForFunction(() => {
      const { committed } = window as unknown as { committed: string[] };
      return committed.length >= 20 ? [...committed] : null;
    })
  ).jsonValue()) as string[];
  const crashed = page.waitForEvent("crash");
  for (const { type, id } of processInfo)
    if (type === "renderer") process.kill(id, "SIGKILL");
  await crashed;

  const restarted = await context.newPage();
  await restarted.addInitScript(presetScript({ locale: "en" }, {}));
  await restarted.goto("/");
  await waitForStart(restarted);
  const after = await readStored(restarted);

  const edited = Object.keys(after.titles).filter(
    (id) => after.titles[id] !== "before",
  );
  expect(edited.length).toBeLessThan(ITEMS);
  for (const id of committedBefore) expect(edited).toContain(id);
  const logged = new Set(after.logged);
  const recorded = new Set(after.activity);
  for (const id of Object.keys(seeded.titles)) {
    const changed = edited.includes(id);
    const state = {
      id,
      title: changed,
      logged: logged.has(id),
      activity: recorded.has(id),
      ticket: after.tickets[`items:${id}`] !== seeded.tickets[`items:${id}`],
    };
    expect(state).toEqual({
      id,
      title: changed,
      logged: changed,
      activity: changed,
      ticket: changed,
    });
  }
  // Edits run in order: what was written is the first edits, with nothing missing between them.
  expect(edited.sort()).toEqual(
    Object.keys(seeded.titles).sort().slice(0, edited.length),
  );
});
