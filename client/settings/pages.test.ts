import { describe, expect, it } from 'vitest';
import { hasSettingsPage } from '@shell';
import { registerOwnSettingsPages } from './pages';

describe('registerOwnSettingsPages', () => {
  it('offers the account and integrations pages only in a build with an account service', () => {
    registerOwnSettingsPages(false);
    expect(hasSettingsPage('preferences')).toBe(true);
    expect(hasSettingsPage('account')).toBe(false);
    expect(hasSettingsPage('integrations')).toBe(false);
    registerOwnSettingsPages(true);
    expect(hasSettingsPage('account')).toBe(true);
    expect(hasSettingsPage('integrations')).toBe(true);
  });
});
