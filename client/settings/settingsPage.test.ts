import { describe, expect, it } from 'vitest';
import { resolveSettingsPage } from './settingsPage';

describe('resolveSettingsPage', () => {
  it.each([
    ['a named page', 'notifications', '', false, 'about', 'notifications'],
    ['profile as the account page', 'profile', '', true, '', 'account'],
    [
      'the fragment when no page is named',
      undefined,
      '#workspace-audit',
      false,
      'preferences',
      'workspace-audit',
    ],
    ['a fragment of profile', undefined, '#profile', true, '', 'account'],
    ['neither at 500 px: the page list', undefined, '', true, 'about', ''],
    ['neither at 1,200 px: the general page', undefined, '', false, '', 'preferences'],
    ['an unknown fragment keeps the page', undefined, '#nothing', false, 'about', 'about'],
    ['an unknown section falls to the fragment', 'nothing', '#data', false, 'about', 'data'],
  ] as const)('%s', (_case, section, hash, narrow, previous, page) => {
    expect(resolveSettingsPage({ section, hash, narrow, previous })).toBe(page);
  });
});
