import { describe, expect, it } from 'vitest';
import { formatPercent, type DesktopUpdateState } from '@core';
import { useI18n } from '@i18n';
import { OPEN_SOURCE_LIBRARIES } from './openSource';
import { rightsNotice } from './rightsNotice';
import { installMode, updateBusy, updateDescription } from './updateRow';

const { t } = useI18n();

describe('rightsNotice', () => {
  it.each([
    [2024, '© 2024 Corvane'],
    [2026, '© 2024–2026 Corvane'],
  ])('in %i reads %j', (year, text) => {
    expect(rightsNotice(year, 'Corvane')).toBe(text);
  });
});

describe('the update row', () => {
  const state = (changes: Partial<DesktopUpdateState>): DesktopUpdateState => ({
    phase: 'idle',
    version: '',
    notes: '',
    date: null,
    progress: null,
    failedStep: null,
    failure: null,
    ...changes,
  });
  it.each([
    [state({ phase: 'idle' }), false, false, ''],
    [state({ phase: 'checking' }), false, true, t('settings.updatesChecking')],
    [state({ phase: 'current' }), false, false, t('settings.updatesCurrent')],
    [
      state({ phase: 'available', version: '2.0.0' }),
      true,
      false,
      t('settings.updatesAvailable', { version: '2.0.0' }),
    ],
    [state({ phase: 'downloading' }), true, true, t('usability.updateDownloading')],
    [
      state({ phase: 'downloading', progress: 0.42 }),
      true,
      true,
      `${t('usability.updateDownloading')}\u00a0${formatPercent(0.42, 'en')}`,
    ],
    [state({ phase: 'installing' }), true, true, t('usability.updateInstalling')],
    [state({ phase: 'error', failedStep: 'check' }), false, false, t('settings.updatesCheckFailed')],
    [
      state({ phase: 'error', failedStep: 'install', failure: 'signature' }),
      true,
      false,
      t('usability.updateSignatureFailed'),
    ],
  ])('%o', (update, install, busy, description) => {
    expect(installMode(update)).toBe(install);
    expect(updateBusy(update)).toBe(busy);
    expect(updateDescription(update, false, 'en', t)).toBe(description);
  });

  it('says when the offered version is the skipped one', () => {
    const offered = state({ phase: 'available', version: '2.0.0' });
    expect(updateDescription(offered, true, 'en', t)).toBe(
      t('settings.updatesSkipped', { version: '2.0.0' }),
    );
  });
});

describe('the open-source list', () => {
  it('is the build-time list of the production dependencies, in order of name', () => {
    const names = OPEN_SOURCE_LIBRARIES.map((library) => library.name);
    expect(names).toContain('vue');
    expect(names).toContain('dexie');
    expect(names).not.toContain('vitest');
    expect(names).toEqual([...names].sort((a, b) => a.localeCompare(b, 'en')));
    expect(OPEN_SOURCE_LIBRARIES.find((library) => library.name === 'vue')).toMatchObject({
      license: 'MIT',
      version: expect.stringMatching(/^\d+\.\d+\.\d+/),
    });
  });
});
