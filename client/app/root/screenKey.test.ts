import { describe, expect, it } from 'vitest';
import { createAppRouter } from '../router/createAppRouter';
import { screenKey } from './screenKey';

const router = createAppRouter({ memoryHistory: true, screens: {} });
const keyOf = (path: string) => screenKey(router.resolve(path));

describe('screenKey', () => {
  it.each([
    ['settings pages share one screen', '/settings/appearance', '/settings/notifications', true],
    ['the settings list and a page share one screen', '/settings', '/settings/sections', true],
    ['another project mounts a fresh screen', '/project/a', '/project/b', false],
    ['a change of query keeps the screen', '/anytime?type=idea', '/anytime?type=note', true],
    ['another place mounts a fresh screen', '/inbox', '/upcoming', false],
  ])('%s', (_case, from, to, same) => {
    expect(keyOf(from) === keyOf(to)).toBe(same);
  });
});
