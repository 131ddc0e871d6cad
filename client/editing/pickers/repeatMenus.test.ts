import { describe, expect, it, vi } from 'vitest';
import { useI18n } from '@i18n';
import {
  frequencyChecked,
  frequencyLabelKey,
  frequencyMenu,
  modeLabelKey,
  modeMenu,
  withFrequency,
} from './repeatMenus';

const { t } = useI18n();

describe('repeat menus', () => {
  it('"Weekly" on a daily rule every 3 days with an end keeps both', () => {
    const rule = {
      freq: 'daily' as const,
      interval: 3,
      until: '2026-12-31T22:59:59.999Z',
      mode: 'after-completion',
    };
    expect(withFrequency(rule, 'weekly')).toEqual({ ...rule, freq: 'weekly' });
    expect(withFrequency(null, 'monthly')).toEqual({ freq: 'monthly' });
    expect(withFrequency(rule, 'none')).toBeNull();
  });

  it('marks the current frequency, or "No repeat" without a rule', () => {
    expect(frequencyChecked(null, 'none')).toBe(true);
    expect(frequencyChecked({ freq: 'yearly' }, 'yearly')).toBe(true);
    expect(frequencyChecked({ freq: 'yearly' }, 'none')).toBe(false);
    expect(frequencyLabelKey({ freq: 'weekly' })).toBe('itemDetail.repeatWeekly');
    expect(frequencyLabelKey(undefined)).toBeNull();
  });

  it('writes through the menus: a frequency, no repeat, a mode', () => {
    const write = vi.fn();
    const nodes = frequencyMenu({ freq: 'daily', interval: 2 }, t, write);
    expect(nodes.map((n) => n.checked)).toEqual([false, true, false, false, false]);
    nodes[0]!.run!();
    nodes[3]!.run!();
    expect(write.mock.calls).toEqual([[null], [{ freq: 'monthly', interval: 2 }]]);
    const modes = modeMenu({ freq: 'daily' }, t, write);
    expect(modes.map((n) => n.checked)).toEqual([true, false]);
    modes[1]!.run!();
    expect(write).toHaveBeenLastCalledWith({ freq: 'daily', mode: 'after-completion' });
    expect(modeLabelKey({ freq: 'daily', mode: 'after-completion' })).toBe('reliability.afterCompletion');
  });
});
