/**
 * The design values of the client: colour scales, the accent palette, the colour roles and
 * section tints of each theme, fonts, radii, motion and the density and content-size tables.
 * The token sheet and the appearance state are built from these tables only.
 */

export const THEMES = ['system', 'light', 'paper', 'dark'] as const;
export type Theme = (typeof THEMES)[number];
export type ResolvedTheme = Exclude<Theme, 'system'>;

export const ACCENTS = ['zinc', 'indigo', 'rose', 'amber', 'teal', 'violet', 'green', 'slate'] as const;
export type Accent = (typeof ACCENTS)[number];

export const DENSITIES = ['compact', 'cozy', 'comfortable'] as const;
export type Density = (typeof DENSITIES)[number];

export const CONTENT_SIZES = ['small', 'standard', 'large'] as const;
export type ContentSize = (typeof CONTENT_SIZES)[number];

export const neutralScale = {
  50: '#fafafa',
  100: '#f4f4f5',
  150: '#ececee',
  200: '#e4e4e7',
  300: '#d4d4d8',
  400: '#a1a1aa',
  500: '#71717a',
  600: '#52525b',
  700: '#3f3f46',
  800: '#27272a',
  850: '#1e1e21',
  900: '#18181b',
  950: '#09090b',
} as const;

export const paperScale = {
  50: '#faf8f4',
  100: '#f4f1ea',
  150: '#ede9df',
  200: '#e3ded1',
  300: '#cfc8b6',
  400: '#a39b85',
  500: '#78705c',
  600: '#554f41',
  700: '#403b31',
  800: '#2a2721',
  900: '#1a1814',
} as const;

/** Accent key to CSS colour, in the order the settings page shows the swatches. */
export const accentPalette: Readonly<Record<Accent, string>> = {
  zinc: 'var(--color-accent-zinc)',
  indigo: 'oklch(0.58 0.12 265)',
  rose: 'oklch(0.62 0.12 18)',
  amber: 'oklch(0.70 0.12 75)',
  teal: 'oklch(0.62 0.10 185)',
  violet: 'oklch(0.58 0.12 300)',
  green: 'oklch(0.62 0.10 145)',
  slate: 'oklch(0.55 0.02 260)',
};

/** The colour of an area's or any other record's accent key, the current accent when unknown. */
export function accentColorOf(key: string | null | undefined): string {
  return key && Object.hasOwn(accentPalette, key) ? accentPalette[key as Accent] : 'var(--accent)';
}

const n = neutralScale;
const p = paperScale;

export type ColorRole =
  | 'bg'
  | 'bgSub'
  | 'bgHov'
  | 'border'
  | 'borderSub'
  | 'text'
  | 'textSub'
  | 'textMut'
  | 'sidebarBg'
  | 'settingsGroup'
  | 'accentZinc'
  | 'floating'
  | 'floatingText'
  | 'glassDark'
  | 'glassDarkText'
  | 'glassDarkTextSub';

/** Colour roles per theme, in the order they are written. */
export const colorRoles: Readonly<Record<ResolvedTheme, Readonly<Record<ColorRole, string>>>> = {
  light: {
    bg: '#ffffff',
    bgSub: n[50],
    bgHov: n[100],
    border: n[200],
    borderSub: n[150],
    text: n[900],
    textSub: '#5c5c66',
    textMut: n[500],
    sidebarBg: n[50],
    settingsGroup: n[100],
    accentZinc: n[800],
    floating: n[900],
    floatingText: n[50],
    glassDark: n[800],
    glassDarkText: n[50],
    glassDarkTextSub: n[400],
  },
  paper: {
    bg: p[50],
    bgSub: p[100],
    bgHov: p[150],
    border: p[200],
    borderSub: p[150],
    text: n[900],
    textSub: '#5c5c66',
    textMut: n[500],
    sidebarBg: p[100],
    settingsGroup: p[100],
    accentZinc: p[800],
    floating: n[900],
    floatingText: n[50],
    glassDark: n[800],
    glassDarkText: n[50],
    glassDarkTextSub: n[400],
  },
  dark: {
    bg: n[900],
    bgSub: n[950],
    bgHov: n[800],
    border: n[800],
    borderSub: n[850],
    text: n[50],
    textSub: n[400],
    textMut: '#8b8b94',
    sidebarBg: n[950],
    settingsGroup: n[850],
    accentZinc: n[600],
    floating: n[100],
    floatingText: n[900],
    glassDark: n[800],
    glassDarkText: n[50],
    glassDarkTextSub: n[400],
  },
};

export type TintKey =
  | 'today'
  | 'evening'
  | 'inbox'
  | 'upcoming'
  | 'anytime'
  | 'someday'
  | 'ideas'
  | 'logbook'
  | 'trash'
  | 'assignments'
  | 'shared'
  | 'favorite'
  | 'project'
  | 'select'
  | 'stateOpen'
  | 'stateDone'
  | 'general'
  | 'appearance'
  | 'notifications'
  | 'sections'
  | 'data'
  | 'about'
  | 'account';

/** Section, settings-page and state tints: the light set serves light and paper. */
export const sectionTints: Readonly<Record<'light' | 'dark', Readonly<Record<TintKey, string>>>> = {
  light: {
    today: 'oklch(0.82 0.17 90)',
    evening: 'oklch(0.6 0.12 262)',
    inbox: 'oklch(0.60 0.19 255)',
    upcoming: 'oklch(0.63 0.20 18)',
    anytime: 'oklch(0.65 0.13 195)',
    someday: 'oklch(0.68 0.075 75)',
    ideas: 'oklch(0.74 0.15 95)',
    logbook: 'oklch(0.63 0.16 150)',
    trash: 'oklch(0.60 0.012 260)',
    assignments: 'oklch(0.62 0.12 260)',
    shared: 'oklch(0.62 0.12 260)',
    favorite: 'oklch(0.72 0.14 85)',
    project: 'oklch(0.60 0.03 260)',
    select: 'oklch(0.60 0.02 260)',
    stateOpen: 'oklch(0.62 0.02 260)',
    stateDone: 'oklch(0.62 0.10 145)',
    general: 'oklch(0.60 0.013 260)',
    appearance: 'oklch(0.60 0.18 300)',
    notifications: 'oklch(0.63 0.20 22)',
    sections: 'oklch(0.65 0.13 195)',
    data: 'oklch(0.72 0.16 62)',
    about: 'oklch(0.60 0.19 255)',
    account: 'oklch(0.63 0.16 150)',
  },
  dark: {
    today: 'oklch(0.78 0.15 90)',
    evening: 'oklch(0.7 0.1 262)',
    inbox: 'oklch(0.62 0.17 255)',
    upcoming: 'oklch(0.64 0.18 18)',
    anytime: 'oklch(0.66 0.12 195)',
    someday: 'oklch(0.64 0.07 75)',
    ideas: 'oklch(0.66 0.13 95)',
    logbook: 'oklch(0.64 0.15 150)',
    trash: 'oklch(0.62 0.012 260)',
    assignments: 'oklch(0.55 0.10 260)',
    shared: 'oklch(0.55 0.10 260)',
    favorite: 'oklch(0.64 0.12 85)',
    project: 'oklch(0.52 0.03 260)',
    select: 'oklch(0.52 0.02 260)',
    stateOpen: 'oklch(0.56 0.02 260)',
    stateDone: 'oklch(0.56 0.09 145)',
    general: 'oklch(0.62 0.013 260)',
    appearance: 'oklch(0.64 0.16 300)',
    notifications: 'oklch(0.64 0.18 22)',
    sections: 'oklch(0.66 0.12 195)',
    data: 'oklch(0.70 0.15 62)',
    about: 'oklch(0.62 0.17 255)',
    account: 'oklch(0.64 0.15 150)',
  },
};

/** The tint set a theme uses. */
export function tintsFor(theme: ResolvedTheme): Readonly<Record<TintKey, string>> {
  return theme === 'dark' ? sectionTints.dark : sectionTints.light;
}

export const fontStacks = {
  sans: 'Geist, Inter, -apple-system, system-ui, sans-serif',
  serif: "'Instrument Serif', 'Iowan Old Style', Georgia, serif",
  mono: "'Geist Mono', 'JetBrains Mono', ui-monospace, monospace",
} as const;

/** Corner radii in px. */
export const radii = { sm: 4, md: 6, lg: 8, xl: 12, pill: 999 } as const;

export const motion = {
  easeSpring: 'cubic-bezier(0.34, 1.56, 0.64, 1)',
  easeSmooth: 'cubic-bezier(0.4, 0, 0.2, 1)',
  durInstant: 80,
  durFast: 150,
  durNormal: 220,
  durSlow: 350,
} as const;

/** Vertical padding of item rows in px, by density and pointer kind. */
export const densityPadding: Readonly<Record<Density, { fine: number; coarse: number }>> = {
  compact: { fine: 4, coarse: 8 },
  cozy: { fine: 6, coarse: 10 },
  comfortable: { fine: 8, coarse: 12 },
};

export interface ContentSizes {
  content: number;
  meta: number;
  footnote: number;
  title: number;
}

/**
 * Content text sizes in px. The narrow sizes (windows of at most 767 px) are multiplied by the
 * system text scale in the stylesheet.
 */
export const contentSizeTable: Readonly<
  Record<'wide' | 'narrow', Readonly<Record<ContentSize, ContentSizes>>>
> = {
  wide: {
    small: { content: 12, meta: 11, footnote: 10, title: 17 },
    standard: { content: 13, meta: 12, footnote: 11, title: 19 },
    large: { content: 15, meta: 13, footnote: 12, title: 22 },
  },
  narrow: {
    small: { content: 15, meta: 13, footnote: 12, title: 19 },
    standard: { content: 17, meta: 15, footnote: 13, title: 22 },
    large: { content: 20, meta: 17, footnote: 15, title: 26 },
  },
};

/** The page background of each theme, as painted before the token sheet arrives. */
export function backgroundOf(theme: ResolvedTheme): string {
  return colorRoles[theme].bg;
}
