// Screenshots of the sharing screens at the desktop and phone sizes, light and dark: the theme is
// chosen on the appearance page as a person chooses it; each screen is saved at both sizes with
// its geometry checked, as sharing-<name>-<theme>-<width>.
import { waitFor, type FlowDriver } from './driver';
import { geometryFaults, settled, SIZES } from './screenFlows';
import { clickControl } from './roleSteps';

export type Theme = 'light' | 'dark';

const THEME_LABELS: Record<Theme, string> = { light: 'Light', dark: 'Dark' };

/** A screen to save: its name in the file and how the device reaches it and sees it drawn. */
export interface SharedShot {
  name: string;
  reach(driver: FlowDriver): Promise<void>;
}

/** Chooses the theme on the appearance page of the settings. */
export async function chooseTheme(driver: FlowDriver, theme: Theme): Promise<void> {
  await driver.open('/settings/appearance');
  await clickControl(driver, { role: 'button', name: THEME_LABELS[theme] }, [
    { role: 'group', name: 'Theme' },
  ]);
  await waitFor(
    `the ${theme} theme`,
    async () =>
      (await driver.run<string | null>(`return document.documentElement.getAttribute('data-theme');`)) ===
      theme,
  );
}

/**
 * Saves what the window shows now at both sizes, in the theme it has; `reach` draws it again at
 * each size when the screen does not outlast a resize. Leaves the window at the desktop size.
 */
export async function shootHere(
  driver: FlowDriver,
  name: string,
  theme: Theme,
  reach: (driver: FlowDriver) => Promise<void> = async () => undefined,
): Promise<void> {
  try {
    for (const size of SIZES) {
      const inner = await driver.resize(size.width, size.height);
      await reach(driver);
      await settled(driver);
      await driver.screenshot(`sharing-${name}-${theme}-${size.width}`);
      // Over a dialog the screen behind it need not have a heading of its own.
      const dialogOpen = await driver.run<boolean>(
        `return document.querySelector('[role="dialog"]') !== null;`,
      );
      const faults = (await geometryFaults(driver)).filter(
        (fault) => !(dialogOpen && fault === 'no heading'),
      );
      if (faults.length > 0)
        throw new Error(`${name} in ${theme} at ${inner.width}×${inner.height}: ${faults.join('; ')}`);
    }
  } finally {
    await driver.resize(1280, 800);
  }
}

/** Saves each screen in both themes and at both sizes; leaves the device light. */
export async function shootShared(driver: FlowDriver, shots: readonly SharedShot[]): Promise<void> {
  for (const theme of ['dark', 'light'] as const) {
    await chooseTheme(driver, theme);
    for (const shot of shots) await shootHere(driver, shot.name, theme, shot.reach);
  }
}
