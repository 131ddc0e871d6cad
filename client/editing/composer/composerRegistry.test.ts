// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  composerOpen,
  countMountedComposer,
  openRegisteredComposer,
  registerComposer,
  type ComposerHandle,
} from './composerRegistry';

const coarse = (matches: boolean) => vi.stubGlobal('matchMedia', () => ({ matches }));
const primers = () => document.querySelectorAll('input[aria-hidden="true"]');

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

function handle(open = true, isOpen = false): ComposerHandle & { opened: number } {
  const made = { opened: 0, open: () => (made.opened++, open), isOpen: () => isOpen };
  return made;
}

describe('the composer registry', () => {
  it('keeps one occurrence of a handle registered twice and released once', () => {
    coarse(false);
    const first = handle();
    const top = handle();
    const releaseFirst = registerComposer(first);
    const releaseTop = registerComposer(top);
    const releaseTopAgain = registerComposer(top);
    releaseTopAgain();
    releaseTopAgain();
    expect(openRegisteredComposer()).toBe(true);
    expect(top.opened).toBe(1);
    releaseTop();
    expect(openRegisteredComposer()).toBe(true);
    expect(first.opened).toBe(1);
    releaseFirst();
  });

  it('answers false for an empty stack and still primes the keyboard on a coarse pointer', () => {
    vi.useFakeTimers();
    coarse(true);
    expect(openRegisteredComposer()).toBe(false);
    expect(primers()).toHaveLength(1);
    const primer = primers()[0] as HTMLInputElement;
    expect(document.activeElement).toBe(primer);
    expect([primer.tabIndex, primer.style.fontSize, primer.style.opacity]).toEqual([-1, '16px', '0']);
    vi.advanceTimersByTime(1_500);
    expect(primers()).toHaveLength(0);
  });

  it('does not prime for a composer that is already open, nor on a fine pointer', () => {
    coarse(true);
    const release = registerComposer(handle(true, true));
    openRegisteredComposer();
    expect(primers()).toHaveLength(0);
    release();
    coarse(false);
    openRegisteredComposer();
    expect(primers()).toHaveLength(0);
  });

  it('counts mounted composers, each release counting once', () => {
    const a = countMountedComposer();
    const b = countMountedComposer();
    a();
    a();
    expect(composerOpen.value).toBe(true);
    b();
    expect(composerOpen.value).toBe(false);
  });
});
