/**
 * One focus run over a snapshot queue: the position, the stopwatch copied out in whole seconds by a
 * one-second ticker, Done and Skip. A run number ties a Done still being written to the run that
 * started it, so closing or reopening meanwhile lets the write finish without moving a later run.
 */
import { computed, getCurrentScope, onScopeDispose, shallowRef, type Ref } from 'vue';
import type { Item } from '@core';
import {
  nextItemClock,
  pauseClock,
  resumeClock,
  startClock,
  startPosition,
  wholeSeconds,
  type FocusClock,
} from './focusClock';

export const FOCUS_TICK_MS = 1_000;

export interface FocusSessionSources {
  queue: () => readonly Item[];
  startId: () => string | null | undefined;
  complete: (id: string) => Promise<unknown>;
  /** The failure text of a Done that could not be written. */
  failureText: () => string;
  now?: () => number;
}

export interface FocusSession {
  position: Ref<number>;
  seconds: Ref<number>;
  running: Ref<boolean>;
  completing: Ref<boolean>;
  error: Ref<string>;
  current: Readonly<Ref<Item | null>>;
  remaining: Readonly<Ref<number>>;
  /** Starts a new run at the start item with the watch at 0:00. */
  open(): void;
  /** Ends the run: the ticker stops and a Done still being written will not move on. */
  close(): void;
  toggleRunning(): void;
  done(): Promise<void>;
  skip(): void;
}

export function useFocusSession(sources: FocusSessionSources): FocusSession {
  const now = sources.now ?? (() => Date.now());
  const position = shallowRef(0);
  const seconds = shallowRef(0);
  const running = shallowRef(true);
  const completing = shallowRef(false);
  const error = shallowRef('');
  let clock: FocusClock = startClock(now());
  let run = 0;
  let ticker: ReturnType<typeof setInterval> | null = null;

  const current = computed(() => sources.queue()[position.value] ?? null);
  const remaining = computed(() => Math.max(0, sources.queue().length - position.value));

  const stopTicker = () => {
    if (ticker !== null) clearInterval(ticker);
    ticker = null;
  };
  const setClock = (next: FocusClock) => {
    clock = next;
    running.value = next.running;
    seconds.value = wholeSeconds(next, now());
  };
  const moveOn = () => {
    setClock(nextItemClock(clock, now()));
    position.value += 1;
  };

  function open() {
    run += 1;
    error.value = '';
    position.value = startPosition(sources.queue(), sources.startId());
    setClock(startClock(now()));
    stopTicker();
    ticker = setInterval(() => {
      if (clock.running) seconds.value = wholeSeconds(clock, now());
    }, FOCUS_TICK_MS);
  }

  function close() {
    run += 1;
    stopTicker();
  }

  function toggleRunning() {
    setClock(clock.running ? pauseClock(clock, now()) : resumeClock(clock, now()));
  }

  async function done() {
    const item = current.value;
    if (!item || completing.value) return;
    const started = run;
    completing.value = true;
    error.value = '';
    try {
      await sources.complete(item.id);
      if (started === run) moveOn();
    } catch {
      if (started === run) error.value = sources.failureText();
    } finally {
      completing.value = false;
    }
  }

  function skip() {
    if (completing.value || !current.value) return;
    moveOn();
  }

  if (getCurrentScope()) onScopeDispose(stopTicker);

  return {
    position,
    seconds,
    running,
    completing,
    error,
    current,
    remaining,
    open,
    close,
    toggleRunning,
    done,
    skip,
  };
}
