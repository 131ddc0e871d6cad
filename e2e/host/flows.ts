// The whole-app flows, each written once against FlowDriver and run on both roads (the real
// program window and the web build in Chromium). Each asserts what the screen shows and what the
// app stored. Add a flow here as its screens land; flows.host.spec.ts and
// e2e/specs/flows.spec.ts pick up every entry.
import { spawnSync } from 'node:child_process';
import { ASSISTANT_FLOWS } from './assistantFlows';
import { BACKUP_FLOWS } from './backupFlows';
import { CLOSED_REMINDER_FLOWS } from './closedReminderFlows';
import { waitFor } from './driver';
import { DRAG_FLOWS } from './dragFlows';
import {
  captureTask,
  expectEqual,
  live,
  pressUntil,
  rowCheck,
  rows,
  rowShown,
  storedItem,
  storedItems,
  type Flow,
} from './flowSteps';
import { IMPORT_FLOWS } from './importFlows';
import { ITEM_FLOWS } from './itemFlows';
import { LIST_FLOWS } from './listFlows';
import { REMINDER_FLOWS } from './reminderFlows';
import { SCREEN_FLOWS } from './screenFlows';
import { SETTINGS_FLOWS } from './settingsFlows';
import { SHARING_FLOWS } from './sharingFlows';
import { SYNC_FLOWS } from './syncFlows';

export const FLOWS: Flow[] = [
  {
    name: 'first run: the greeting, then the starter project with its rows in order; a restart greets no more',
    firstRun: true,
    async run(driver) {
      await driver.open('/');
      const projectPath = await waitFor('the starter project', async () => {
        const path = new URL(await driver.url()).pathname;
        return /^\/project\/[^/]+$/.test(path) ? path : null;
      });
      const projectId = projectPath.split('/').pop()!;
      const greeted = await driver.run<{ stored: string | null; today: string }>(`
        const now = new Date();
        const today = now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' + String(now.getDate()).padStart(2, '0');
        return { stored: localStorage.getItem('corvane.splash-day.v1'), today };`);
      expectEqual(greeted.stored, greeted.today, 'the day the greeting was shown');

      const starter = (await storedItems(driver))
        .filter((item) => item.projectId === projectId && live(item))
        .sort((a, b) => (a.order < b.order ? -1 : a.order > b.order ? 1 : 0));
      expectEqual(starter.length, 7, 'stored starter tasks');
      const onScreen = await waitFor('the starter rows', async () => {
        const shown = await rows(driver);
        return shown.length === starter.length ? shown : null;
      });
      expectEqual(
        onScreen.map((row) => row.title),
        starter.map((item) => item.title),
        'the rows on screen, in the stored order',
      );
      await driver.screenshot('first-run-starter');

      await driver.restart();
      const after = await driver.run<{ splash: number; projects: number }>(`
        const projects = (await storedRows('projects')).filter((p) => !p.deletedAt);
        return { splash: document.querySelectorAll('[data-testid="splash"]').length, projects: projects.length };`);
      expectEqual(after, { splash: 0, projects: 1 }, 'after a restart: no greeting, one starter project');
    },
  },
  {
    name: 'capture and complete in the Inbox: Quick Add, a title, Enter; check it done, then back',
    async run(driver) {
      await driver.open('/inbox');
      const title = `Buy stamps ${Date.now()}`;
      const item = await captureTask(driver, title);
      expectEqual(
        [item.projectId, item.completedAt ?? null],
        [null, null],
        'the new task: open, in no project',
      );
      await waitFor('its row', async () => (await rows(driver)).some((row) => row.id === item.id));

      const pressed = (want: boolean) => async () =>
        (await driver.run<string | null>(
          `const [id] = args; return document.querySelector('[data-item-id="' + id + '"] .check-control')?.getAttribute('aria-pressed') ?? null;`,
          item.id,
        )) === String(want);

      // Checked, the row is tinted; checked again within the grace, it is open again. The second
      // click follows the first at once, since the grace is short and each round trip to a busy
      // window is slow; the page records that the check showed in between.
      await driver.run(
        `const [id] = args;
        const check = document.querySelector('[data-item-id="' + id + '"] .check-control');
        window.__checkShown = false;
        new MutationObserver(() => {
          if (check.getAttribute('aria-pressed') === 'true') window.__checkShown = true;
        }).observe(check, { attributes: true, attributeFilter: ['aria-pressed'] });
        return null;`,
        item.id,
      );
      await driver.click(rowCheck, item.id);
      await driver.click(rowCheck, item.id);
      await waitFor('the row open again', pressed(false));
      expectEqual(
        await driver.run<boolean>('return window.__checkShown === true;'),
        true,
        'the row checked in between',
      );
      await driver.screenshot('capture-checked-again');
      expectEqual(
        (await storedItems(driver)).find((row) => row.id === item.id)?.completedAt ?? null,
        null,
        'the stored completion after checking again',
      );

      // Checked and left alone, it is stored as done and leaves the Inbox.
      await driver.click(rowCheck, item.id);
      await waitFor('the stored completion', async () =>
        Boolean((await storedItems(driver)).find((row) => row.id === item.id)?.completedAt),
      );
      await waitFor(
        'the row gone from the Inbox',
        async () => !(await rows(driver)).some((row) => row.id === item.id),
      );
    },
  },
  {
    name: 'delete, undo and redo: Delete on a focused row removes it, Control+Z restores it, Control+Shift+Z deletes it again; Restore in the Trash brings it back',
    async run(driver) {
      await driver.open('/inbox');
      const title = `Return the drill ${Date.now()}`;
      const item = await captureTask(driver, title);
      await waitFor('its row', async () => (await rows(driver)).some((row) => row.id === item.id));
      await driver.press('Escape');
      await driver.run(
        `const [id] = args; document.querySelector('[data-item-id="' + id + '"]').focus(); return null;`,
        item.id,
      );
      await driver.press('Delete');
      await waitFor('the stored deletion', async () =>
        Boolean((await storedItem(driver, item.id))?.deletedAt),
      );
      await waitFor('its row gone', async () => !(await rowShown(driver, item.id)));

      await driver.press('Control+z');
      await waitFor('the task restored', async () => {
        const stored = await storedItem(driver, item.id);
        return stored !== undefined && !stored.deletedAt;
      });
      await waitFor('its row back', () => rowShown(driver, item.id));

      await driver.run(`document.activeElement?.blur(); return null;`);
      await driver.press('Control+Shift+z');
      await waitFor('the deletion redone', async () =>
        Boolean((await storedItem(driver, item.id))?.deletedAt),
      );
      await waitFor('its row gone again', async () => !(await rowShown(driver, item.id)));

      await driver.open('/trash');
      const restoreButton = `main button[aria-label="Restore: ${title}"]`;
      const inTrash = () =>
        driver.run<boolean>(
          `const [selector] = args; return document.querySelector(selector) !== null;`,
          restoreButton,
        );
      await waitFor('the task in the Trash', inTrash).catch(async (error: unknown) => {
        const shown = await driver.run<string>(
          `return document.querySelector('main')?.innerText ?? '(no main)';`,
        );
        throw new Error(`${String(error)}; the Trash showed: ${JSON.stringify(shown.slice(0, 600))}`);
      });
      await driver.screenshot('delete-trash');
      await driver.click(`const [selector] = args; return document.querySelector(selector);`, restoreButton);
      await waitFor('the task restored from the Trash', async () => {
        const stored = await storedItem(driver, item.id);
        return stored !== undefined && !stored.deletedAt;
      });
      await waitFor('the Trash without it', async () => !(await inTrash()));
      await driver.open('/inbox');
      await waitFor('its row back in the Inbox', () => rowShown(driver, item.id));
    },
  },
  {
    name: 'second start with a link: the running app shows the linked place, one window',
    async run(driver) {
      await driver.open('/inbox');
      await driver.openLink('corvane-quoma://logbook');
      await waitFor('the Logbook', async () => new URL(await driver.url()).pathname === '/logbook');
      await waitFor('its heading', () =>
        driver.run<boolean>(`return document.querySelector('main h1') !== null;`),
      );
      await driver.openLink('corvane-quoma://trash');
      await waitFor('the Trash', async () => new URL(await driver.url()).pathname === '/trash');
    },
  },
  {
    name: 'capture shortcut: Control+Shift+Space pressed on the display opens Quick Add in the running app',
    // The shortcut is grabbed on the X display by the program; a web page has none.
    roads: ['host'],
    async run(driver) {
      await driver.open('/inbox');
      await driver.run(`document.activeElement?.blur(); return null;`);
      const quickAddFocused = () =>
        driver.run<boolean>(
          `const dialog = document.querySelector('[role="dialog"]'); return dialog !== null && dialog.contains(document.activeElement) && document.activeElement.matches('input, textarea');`,
        );
      // The program grabs the key on the display, wherever the keyboard focus is: xdotool types it
      // there as a person would, from outside the window.
      for (let attempt = 1; ; attempt += 1) {
        const pressed = spawnSync('xdotool', ['key', '--clearmodifiers', 'ctrl+shift+space'], {
          encoding: 'utf8',
        });
        if (pressed.status !== 0) throw new Error(`xdotool ended with ${pressed.status}: ${pressed.stderr}`);
        try {
          await waitFor('Quick Add opened by the shortcut', quickAddFocused, 5_000);
          break;
        } catch (error) {
          if (attempt === 3) throw error;
        }
      }
      await driver.screenshot('capture-shortcut');
      // Quick Add opens over the screen the window showed, which stays behind it.
      expectEqual(new URL(await driver.url()).pathname, '/inbox', 'the screen behind Quick Add');
      const title = `Water the ficus ${Date.now()}`;
      await driver.type(title);
      await driver.press('Enter');
      await waitFor(`the stored task "${title}"`, async () =>
        (await storedItems(driver)).some((item) => item.title === title && live(item)),
      );
    },
  },
  {
    name: 'keyboard: Control+K opens the palette on its search field; Escape gives the focus back',
    async run(driver) {
      await driver.open('/inbox');
      await pressUntil(
        driver,
        'Control+k',
        'the palette with its field focused',
        () =>
          driver.run<boolean>(
            `const palette = document.querySelector('[role="dialog"]'); return palette !== null && palette.contains(document.activeElement) && document.activeElement.getAttribute('role') === 'combobox';`,
          ),
        () => driver.run(`document.querySelector('[data-nav-id="inbox"]').focus(); return null;`),
      );
      await driver.screenshot('palette-open');
      await driver.press('Escape');
      await waitFor('the palette gone and the Inbox row focused again', () =>
        driver.run<boolean>(
          `return document.querySelector('[role="dialog"]') === null && document.activeElement?.getAttribute('data-nav-id') === 'inbox';`,
        ),
      );
    },
  },
  ...LIST_FLOWS,
  ...SCREEN_FLOWS,
  ...DRAG_FLOWS,
  ...ITEM_FLOWS,
  ...REMINDER_FLOWS,
  ...CLOSED_REMINDER_FLOWS,
  ...SYNC_FLOWS,
  ...SHARING_FLOWS,
  ...ASSISTANT_FLOWS,
  ...BACKUP_FLOWS,
  ...SETTINGS_FLOWS,
  ...IMPORT_FLOWS,
];
