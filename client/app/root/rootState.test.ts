import { describe, expect, it } from 'vitest';
import { ref } from 'vue';
import { createMemoryStorage } from '@core/testing';
import { createRootState, SPLASH_DAY_KEY } from './rootState';

const NOW = () => new Date(2025, 0, 1, 9, 0);

function stateOf(showGate: boolean, settled: boolean, splashDay: string | null) {
  const storage = createMemoryStorage();
  if (splashDay) storage.setItem(SPLASH_DAY_KEY, splashDay);
  const gate = { showGate: ref(showGate), sessionSettled: ref(settled) };
  return { gate, storage, root: createRootState({ gate, storage: () => storage, now: NOW }) };
}

const shown = ({ root }: ReturnType<typeof stateOf>) => ({
  splash: root.showSplash.value,
  gate: root.showGate.value,
  frame: root.showFrame.value,
});

describe('createRootState', () => {
  it.each([
    ['first start, session unsettled', false, false, null, { splash: true, gate: false, frame: false }],
    [
      'first start, settled: the frame under the greeting',
      false,
      true,
      null,
      { splash: true, gate: false, frame: true },
    ],
    [
      'first start, gate: waits for the greeting',
      true,
      false,
      null,
      { splash: true, gate: false, frame: false },
    ],
    [
      'later that day, unsettled: quiet splash',
      false,
      false,
      '2025-01-01',
      { splash: true, gate: false, frame: false },
    ],
    ['later that day, settled', false, true, '2025-01-01', { splash: false, gate: false, frame: true }],
    ['later that day, gate', true, false, '2025-01-01', { splash: false, gate: true, frame: false }],
    ['a greeting of another day', false, true, '2024-12-31', { splash: true, gate: false, frame: true }],
  ])('%s', (_case, gate, settled, day, expected) => {
    expect(shown(stateOf(gate, settled, day))).toEqual(expected);
  });

  it('stores the day only when the greeting ends, and then shows the gate', () => {
    const state = stateOf(true, false, null);
    expect(state.root.shownToday).toBe(false);
    expect(state.storage.getItem(SPLASH_DAY_KEY)).toBeNull();
    state.root.markSplashDone();
    expect(state.storage.getItem(SPLASH_DAY_KEY)).toBe('2025-01-01');
    expect(shown(state)).toEqual({ splash: false, gate: true, frame: false });
  });

  it.each([
    [null, true],
    ['2024-12-31', false],
    ['2025-01-01', false],
  ])('a stored greeting day of %o makes the first start %o', (day, first) => {
    expect(stateOf(false, true, day).root.firstStart).toBe(first);
  });

  it('a later confirmed sign-out swaps the frame for the gate', () => {
    const state = stateOf(false, true, '2025-01-01');
    state.gate.showGate.value = true;
    state.gate.sessionSettled.value = false;
    expect(shown(state)).toEqual({ splash: false, gate: true, frame: false });
  });
});
