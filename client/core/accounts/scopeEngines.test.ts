import { Dexie } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { createEngine } from '../createEngine';
import { createScopeEngineRegistry } from './scopeEngines';

afterEach(async () => {
  for (const name of await Dexie.getDatabaseNames()) await Dexie.delete(name);
});

describe('scope engine registry', () => {
  it('makes one engine per workspace over its own database, until it is closed', async () => {
    const registry = createScopeEngineRegistry((options) => createEngine({ ...options, locks: null }));
    const team = registry.engineForScope('team');
    expect(registry.engineForScope('team')).toBe(team);
    expect(team.ctx.db.name).toBe('corvane:w:team');
    const other = registry.engineForScope('other');
    expect(registry.listScopeEngines()).toEqual([
      ['team', team],
      ['other', other],
    ]);

    await team.ctx.db.open();
    registry.closeScopeEngine('team');
    registry.closeScopeEngine('never-made');
    expect(team.ctx.db.isOpen()).toBe(false);
    expect(registry.listScopeEngines()).toEqual([['other', other]]);
    const again = registry.engineForScope('team');
    expect(again).not.toBe(team);
    expect(registry.listScopeEngines().map(([id]) => id)).toEqual(['other', 'team']);
  });
});
