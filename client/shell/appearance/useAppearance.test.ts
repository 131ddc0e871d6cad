// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { Window } from 'happy-dom';
import { createMemoryStorage } from '@core/testing';
import { APPEARANCE_STORAGE_KEY, createAppearance, loadAppearance } from './useAppearance';
import { TOKEN_SHEET_ID } from './tokenSheet';

function storageWith(value?: string): Storage {
  const storage = createMemoryStorage();
  if (value !== undefined) storage.setItem(APPEARANCE_STORAGE_KEY, value);
  return storage;
}

function fakeMedia(initial: boolean) {
  const listeners: ((event: { matches: boolean }) => void)[] = [];
  const query = {
    matches: initial,
    addEventListener: (_type: 'change', listener: (event: { matches: boolean }) => void) =>
      listeners.push(listener),
  };
  return {
    matchMedia: () => query,
    change(matches: boolean) {
      query.matches = matches;
      for (const listener of listeners) listener({ matches });
    },
  };
}

function freshDocument(): Document {
  const { document } = new Window();
  document.head.innerHTML = '<meta name="theme-color" content="#ffffff">';
  return document as unknown as Document;
}

describe('loading the stored record', () => {
  it.each([
    [
      'nothing stored',
      undefined,
      { theme: 'system', accent: 'zinc', density: 'comfortable', contentSize: 'standard' },
    ],
    [
      'text that is not JSON',
      '{theme',
      { theme: 'system', accent: 'zinc', density: 'comfortable', contentSize: 'standard' },
    ],
    [
      'a JSON array',
      '["dark"]',
      { theme: 'system', accent: 'zinc', density: 'comfortable', contentSize: 'standard' },
    ],
    [
      'an older record with taskFont large',
      '{"theme":"dark","taskFont":"large"}',
      { theme: 'dark', accent: 'zinc', density: 'comfortable', contentSize: 'large' },
    ],
    ['content size medium', '{"contentSize":"medium"}', { contentSize: 'standard' }],
    [
      'contentSize wins over taskFont',
      '{"contentSize":"small","taskFont":"large"}',
      { contentSize: 'small' },
    ],
    [
      'values outside their sets',
      '{"theme":"sepia","accent":"orange","density":"tight","contentSize":"huge"}',
      { theme: 'system', accent: 'zinc', density: 'comfortable', contentSize: 'standard' },
    ],
    [
      'every field valid',
      '{"theme":"paper","accent":"teal","density":"cozy","contentSize":"small"}',
      { theme: 'paper', accent: 'teal', density: 'cozy', contentSize: 'small' },
    ],
  ])('%s', (_name, stored, expected) => {
    expect(loadAppearance(() => storageWith(stored))).toMatchObject(expected);
  });

  it('keeps unknown fields in memory and drops taskFont', () => {
    const loaded = loadAppearance(() => storageWith('{"taskFont":"large","extra":7}'));
    expect(loaded.extra).toBe(7);
    expect('taskFont' in loaded).toBe(false);
  });

  it('uses the defaults when storage refuses reads or is missing', () => {
    expect(loadAppearance(() => createMemoryStorage({ refuseReads: true })).theme).toBe('system');
    expect(loadAppearance(() => null).accent).toBe('zinc');
  });
});

describe('applying the record', () => {
  let doc: Document;
  beforeEach(() => {
    doc = freshDocument();
  });

  it('writes the root, the meta, the bars and the record in order, and rewrites an old record', () => {
    const storage = storageWith('{"theme":"dark","taskFont":"large","density":"compact","extra":1}');
    const log: string[] = [];
    const root = doc.documentElement;
    const meta = doc.querySelector('meta[name="theme-color"]')!;
    const setAttribute = root.setAttribute.bind(root);
    vi.spyOn(root, 'setAttribute').mockImplementation((name, value) => {
      // The DOM writes inline style changes back through setAttribute('style').
      if (name !== 'style') log.push(`attr ${name}=${value}`);
      setAttribute(name, value);
    });
    const setProperty = root.style.setProperty.bind(root.style);
    vi.spyOn(root.style, 'setProperty').mockImplementation((name, value) => {
      log.push(`style ${name}=${value}`);
      setProperty(name, value);
    });
    vi.spyOn(meta, 'setAttribute').mockImplementation((name, value) => log.push(`meta ${name}=${value}`));
    const setItem = storage.setItem.bind(storage);
    vi.spyOn(storage, 'setItem').mockImplementation((key, value) => {
      log.push(`store ${key}`);
      setItem(key, value);
    });
    const syncSystemBars = vi.fn(
      async (options: { dark: boolean }) => void log.push(`bars dark=${options.dark}`),
    );

    createAppearance({
      storage: () => storage,
      document: doc,
      matchMedia: undefined,
      coarsePointer: false,
      syncSystemBars,
    })();

    expect(log).toEqual([
      'attr data-theme=dark',
      'style background-color=#18181b',
      'style color-scheme=dark',
      'meta content=#18181b',
      'bars dark=true',
      'style --accent=var(--color-accent-zinc)',
      'style --density-pad=4px',
      'attr data-content-size=large',
      `store ${APPEARANCE_STORAGE_KEY}`,
    ]);
    expect(storage.getItem(APPEARANCE_STORAGE_KEY)).toBe(
      '{"theme":"dark","accent":"zinc","density":"compact","contentSize":"large"}',
    );
  });

  it.each([
    ['compact', false, '4px'],
    ['compact', true, '8px'],
    ['cozy', false, '6px'],
    ['cozy', true, '10px'],
    ['comfortable', false, '8px'],
    ['comfortable', true, '12px'],
  ] as const)('density %s with a coarse pointer %s pads %s', (density, coarse, expected) => {
    const use = createAppearance({
      storage: () => storageWith(JSON.stringify({ density })),
      document: doc,
      matchMedia: undefined,
      coarsePointer: coarse,
      syncSystemBars: async () => undefined,
    });
    use();
    expect(doc.documentElement.style.getPropertyValue('--density-pad')).toBe(expected);
  });

  it.each([
    ['light', '#27272a'],
    ['paper', '#2a2721'],
    ['dark', '#52525b'],
  ])('zinc in the %s theme is %s', (theme, colour) => {
    createAppearance({
      storage: () => storageWith(JSON.stringify({ theme })),
      document: doc,
      matchMedia: undefined,
      syncSystemBars: async () => undefined,
    })();
    // The token sheet defines the zinc role per theme; --accent points at it.
    const sheet = doc.getElementById(TOKEN_SHEET_ID)!.textContent!;
    const block = sheet
      .split('\n\n')
      .find((text) =>
        text.includes(theme === 'light' ? ":root,\n[data-theme='light']" : `[data-theme='${theme}']`),
      )!;
    expect(block).toContain(`--color-accent-zinc: ${colour};`);
    expect(doc.documentElement.style.getPropertyValue('--accent')).toBe('var(--color-accent-zinc)');
    expect(doc.documentElement.getAttribute('data-theme')).toBe(theme);
  });

  it('follows a system change only under "system"', () => {
    const media = fakeMedia(false);
    const storage = storageWith('{"theme":"system"}');
    const state = createAppearance({
      storage: () => storage,
      document: doc,
      matchMedia: media.matchMedia,
      syncSystemBars: async () => undefined,
    })();
    expect(doc.documentElement.getAttribute('data-theme')).toBe('light');
    media.change(true);
    expect(doc.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(doc.documentElement.style.getPropertyValue('background-color')).toBe('#18181b');
    state.setTheme('paper');
    media.change(false);
    expect(doc.documentElement.getAttribute('data-theme')).toBe('paper');
    expect(state.resolvedTheme.value).toBe('paper');
    expect(JSON.parse(storage.getItem(APPEARANCE_STORAGE_KEY)!).theme).toBe('paper');
  });

  it('colours the native window with the page background, once per colour', () => {
    const setWindowBackground = vi.fn(async (_colour: string) => undefined);
    const state = createAppearance({
      storage: () => storageWith('{"theme":"dark"}'),
      document: doc,
      matchMedia: undefined,
      syncSystemBars: async () => undefined,
      setWindowBackground,
    })();
    state.setAccent('rose');
    state.setDensity('cozy');
    state.setTheme('paper');
    state.setTheme('light');
    expect(setWindowBackground.mock.calls.map(([colour]) => colour)).toEqual([
      '#18181b',
      '#faf8f4',
      '#ffffff',
    ]);
  });

  it('adds one token sheet however often it is called, and keeps one that is already there', () => {
    const use = createAppearance({
      storage: () => storageWith(),
      document: doc,
      matchMedia: undefined,
      syncSystemBars: async () => undefined,
    });
    use();
    use();
    expect(doc.querySelectorAll(`#${TOKEN_SHEET_ID}`)).toHaveLength(1);

    const other = freshDocument();
    const existing = other.createElement('style');
    existing.id = TOKEN_SHEET_ID;
    existing.textContent = 'kept';
    other.head.appendChild(existing);
    createAppearance({
      storage: () => storageWith(),
      document: other,
      matchMedia: undefined,
      syncSystemBars: async () => undefined,
    })();
    expect(other.querySelectorAll(`#${TOKEN_SHEET_ID}`)).toHaveLength(1);
    expect(other.getElementById(TOKEN_SHEET_ID)!.textContent).toBe('kept');
  });

  it('ignores a failing bar colouring and a refusing storage', async () => {
    const state = createAppearance({
      storage: () => createMemoryStorage({ refuseWrites: true }),
      document: doc,
      matchMedia: undefined,
      syncSystemBars: () => Promise.reject(new Error('no bars')),
    })();
    state.setAccent('rose');
    await Promise.resolve();
    expect(doc.documentElement.style.getPropertyValue('--accent')).toBe('oklch(0.62 0.12 18)');
    expect(state.accentColor.value).toBe('oklch(0.62 0.12 18)');
  });

  it('applies and stores each setter at once, ignoring values outside the sets', () => {
    const storage = storageWith();
    const state = createAppearance({
      storage: () => storage,
      document: doc,
      matchMedia: undefined,
      syncSystemBars: async () => undefined,
    })();
    state.setContentSize('large');
    state.setDensity('cozy');
    state.setTheme('neon' as never);
    expect(doc.documentElement.getAttribute('data-content-size')).toBe('large');
    expect(JSON.parse(storage.getItem(APPEARANCE_STORAGE_KEY)!)).toEqual({
      theme: 'system',
      accent: 'zinc',
      density: 'cozy',
      contentSize: 'large',
    });
  });
});
