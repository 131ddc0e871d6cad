/**
 * The design-token style sheet: fixed values on :root, then the colour roles and tints of the
 * light, paper and dark themes. It holds every theme at once, so a theme switch is one attribute
 * change on the root element. The light block comes first: the paper and dark blocks have the
 * same weight and win on the root element, and a root without the attribute gets light tokens.
 *
 * The sheet is a <style> element inserted at run time, which the page policy admits through
 * style-src 'unsafe-inline' (config/app_config.cpp). Never add a style hash or nonce to that
 * directive: browsers ignore 'unsafe-inline' as soon as a hash or nonce is listed, and this sheet
 * (with every inline style the client sets) would stop applying.
 */

import { accentPalette, colorRoles, fontStacks, motion, radii, tintsFor, type ResolvedTheme } from './tokens';

export const TOKEN_SHEET_ID = 'corvane-tokens';

/** `bgSub` → "bg-sub". */
export function kebabCase(name: string): string {
  return name.replace(/[A-Z]/g, (capital) => `-${capital.toLowerCase()}`);
}

function block(selector: string, declarations: readonly (readonly [string, string])[]): string {
  const lines = declarations.map(([name, value]) => `  ${name}: ${value};`);
  return `${selector} {\n${lines.join('\n')}\n}`;
}

function fixedDeclarations(): [string, string][] {
  return [
    ['--ease-spring', motion.easeSpring],
    ['--ease-smooth', motion.easeSmooth],
    ['--dur-instant', `${motion.durInstant}ms`],
    ['--dur-fast', `${motion.durFast}ms`],
    ['--dur-normal', `${motion.durNormal}ms`],
    ['--dur-slow', `${motion.durSlow}ms`],
    ...Object.entries(radii).map(([key, px]): [string, string] => [`--radius-${key}`, `${px}px`]),
    ['--font-sans', fontStacks.sans],
    ['--font-serif', fontStacks.serif],
    ['--font-mono', fontStacks.mono],
    ...Object.entries(accentPalette).map(([key, colour]): [string, string] => [`--accent-${key}`, colour]),
  ];
}

function themeDeclarations(theme: ResolvedTheme): [string, string][] {
  return [
    ...Object.entries(colorRoles[theme]).map(([role, colour]): [string, string] => [
      `--color-${kebabCase(role)}`,
      colour,
    ]),
    ...Object.entries(tintsFor(theme)).map(([key, colour]): [string, string] => [
      `--tint-${kebabCase(key)}`,
      colour,
    ]),
  ];
}

export function buildTokenSheet(): string {
  return [
    block(':root', fixedDeclarations()),
    block(":root,\n[data-theme='light']", themeDeclarations('light')),
    block("[data-theme='paper']", themeDeclarations('paper')),
    block("[data-theme='dark']", themeDeclarations('dark')),
  ].join('\n\n');
}
