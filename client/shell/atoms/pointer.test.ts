import { describe, expect, it } from 'vitest';
import { hasPrimaryModifier, readPointerFacts, shortcutLabel } from './pointer';

const MAC_AGENT = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15';

describe('pointer facts', () => {
  it.each([
    ['MacIntel', '', true],
    ['iPhone', '', true],
    ['iPad', '', true],
    ['Win32', MAC_AGENT, false],
    ['Linux x86_64', '', false],
    ['', MAC_AGENT, true],
    ['', 'Mozilla/5.0 (X11; Linux x86_64)', false],
  ])('platform %j with agent %j is Apple: %s', (platform, userAgent, expected) => {
    expect(readPointerFacts({ navigator: { platform, userAgent } }).isMacPlatform).toBe(expected);
  });

  it.each([
    [true, true],
    [false, false],
  ])('a coarse-pointer query matching %s gives %s', (matches, expected) => {
    const queries: string[] = [];
    const facts = readPointerFacts({
      matchMedia: (query) => {
        queries.push(query);
        return { matches };
      },
    });
    expect(facts.isCoarsePointer).toBe(expected);
    expect(queries).toEqual(['(pointer: coarse)']);
  });

  it('is fine without a window', () => {
    expect(readPointerFacts({})).toEqual({ isCoarsePointer: false, isMacPlatform: false });
  });
});

describe('hasPrimaryModifier', () => {
  it.each([
    [false, { ctrlKey: true, metaKey: false }, true],
    [false, { ctrlKey: false, metaKey: true }, false],
    [true, { ctrlKey: false, metaKey: true }, true],
    [true, { ctrlKey: true, metaKey: false }, false],
  ])('on Apple %s with %o: %s', (mac, event, expected) => {
    expect(hasPrimaryModifier(event, mac)).toBe(expected);
  });
});

describe('shortcutLabel', () => {
  it.each([
    ['Z', ['mod'], true, '⌘Z'],
    ['Z', ['mod'], false, 'Ctrl+Z'],
    ['N', ['shift'], true, '⇧N'],
    ['N', ['shift'], false, 'Shift+N'],
    ['Z', ['shift', 'mod'], true, '⇧⌘Z'],
    ['Z', ['shift', 'mod'], false, 'Ctrl+Shift+Z'],
    ['Del', [], true, 'Del'],
    ['Del', [], false, 'Del'],
  ] as const)('%s with %j on Apple %s is %s', (key, modifiers, mac, expected) => {
    expect(shortcutLabel(key, modifiers, mac)).toBe(expected);
  });
});
