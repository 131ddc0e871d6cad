import { describe, expect, it } from 'vitest';
import { buildTokenSheet, kebabCase } from './tokenSheet';

const blocks = buildTokenSheet().split('\n\n');
const declarations = (block: string) =>
  block
    .split('\n')
    .filter((line) => line.startsWith('  '))
    .map((line) => line.trim().split(':')[0]);

describe('the token sheet', () => {
  it('is four blocks, light first, each declaration on its own line indented by two spaces', () => {
    expect(blocks.map((block) => block.split(' {')[0])).toEqual([
      ':root',
      ":root,\n[data-theme='light']",
      "[data-theme='paper']",
      "[data-theme='dark']",
    ]);
    for (const block of blocks) {
      const body = block.split('\n').slice(block.startsWith(':root,') ? 2 : 1, -1);
      expect(body.every((line) => /^ {2}--[a-z0-9-]+: [^;]+;$/.test(line))).toBe(true);
      expect(block.endsWith('\n}')).toBe(true);
    }
    expect(buildTokenSheet()).not.toMatch(/\n\n\n/);
  });

  it('lists the fixed values in order', () => {
    expect(declarations(blocks[0]!)).toEqual([
      '--ease-spring',
      '--ease-smooth',
      '--dur-instant',
      '--dur-fast',
      '--dur-normal',
      '--dur-slow',
      '--radius-sm',
      '--radius-md',
      '--radius-lg',
      '--radius-xl',
      '--radius-pill',
      '--font-sans',
      '--font-serif',
      '--font-mono',
      '--accent-zinc',
      '--accent-indigo',
      '--accent-rose',
      '--accent-amber',
      '--accent-teal',
      '--accent-violet',
      '--accent-green',
      '--accent-slate',
    ]);
    expect(blocks[0]).toContain('  --dur-normal: 220ms;');
    expect(blocks[0]).toContain('  --radius-pill: 999px;');
  });

  it.each([
    [1, '#ffffff', 'oklch(0.82 0.17 90)'],
    [2, '#faf8f4', 'oklch(0.82 0.17 90)'],
    [3, '#18181b', 'oklch(0.78 0.15 90)'],
  ])('theme block %i holds 16 roles then 23 tints', (index, background, todayTint) => {
    const names = declarations(blocks[index]!);
    expect(names).toHaveLength(39);
    expect(names.slice(0, 16).every((name) => name!.startsWith('--color-'))).toBe(true);
    expect(names.slice(16).every((name) => name!.startsWith('--tint-'))).toBe(true);
    expect(names[0]).toBe('--color-bg');
    expect(names).toContain('--tint-state-open');
    expect(names).toContain('--color-glass-dark-text-sub');
    expect(blocks[index]).toContain(`  --color-bg: ${background};`);
    expect(blocks[index]).toContain(`  --tint-today: ${todayTint};`);
  });

  it('writes paper text and tints as light ones', () => {
    expect(blocks[2]).toContain('  --color-text: #18181b;');
    expect(blocks[2]).toContain('  --tint-inbox: oklch(0.60 0.19 255);');
  });

  it.each([
    ['bgSub', 'bg-sub'],
    ['glassDarkTextSub', 'glass-dark-text-sub'],
    ['bg', 'bg'],
  ])('kebab-cases %s as %s', (name, expected) => {
    expect(kebabCase(name)).toBe(expected);
  });
});
