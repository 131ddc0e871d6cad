// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/vue';
import { useI18n, type TextKey } from '@i18n';
import ShortcutsHelp from './ShortcutsHelp.vue';
import { keyCapLabel, SHORTCUT_GROUPS } from './shortcutTable';

const { t } = useI18n();

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function caps(textKey: TextKey): Promise<string[]> {
  const row = (await screen.findByText(t(textKey))).closest('li');
  if (!row) throw new Error(`no row for ${textKey}`);
  return within(row)
    .getAllByText((_content, element) => element?.tagName === 'KBD')
    .map((cap) => cap.textContent ?? '');
}

describe('ShortcutsHelp', () => {
  it.each([
    [false, ['Ctrl', 'Shift', 'Z']],
    [true, ['⌘', '⇧', 'Z']],
  ])('on an Apple platform %s labels redo %j', async (mac, expected) => {
    render(ShortcutsHelp, { props: { open: true, mac } });
    expect(await screen.findByRole('dialog', { name: t('shortcuts.title') })).toBeTruthy();
    expect(await caps('shortcuts.redo')).toEqual(expected);
  });

  it('shows the three groups in order with translated text keys in the caps', async () => {
    render(ShortcutsHelp, { props: { open: true, mac: false } });
    await screen.findByRole('dialog');
    const headings = screen
      .getAllByRole('heading', { level: 3 })
      .map((heading) => heading.textContent?.trim());
    expect(headings).toEqual(SHORTCUT_GROUPS.map((group) => t(group.title)));
    expect(await caps('shortcuts.complete')).toEqual([t('shortcuts.space')]);
    expect(await caps('shortcuts.select')).toEqual(['Ctrl', t('shortcuts.click')]);
  });

  it('asks to close from its close button', async () => {
    const view = render(ShortcutsHelp, { props: { open: true, mac: false } });
    await fireEvent.click(await screen.findByRole('button', { name: t('common.close') }));
    expect(view.emitted('close')).toHaveLength(1);
  });
});

describe('key cap labels', () => {
  it.each([
    ['mod', false, 'Ctrl'],
    ['mod', true, '⌘'],
    ['shift', false, 'Shift'],
    ['shift', true, '⇧'],
    ['Enter', true, 'Enter'],
    ['?', false, '?'],
  ])('%s (Apple %s) reads %s', (key, mac, expected) => {
    expect(keyCapLabel(key, t, mac)).toBe(expected);
  });

  it('translates a label only when it starts with "shortcuts."', () => {
    const translate = vi.fn((key: string) => `<${key}>`);
    expect(keyCapLabel('shortcuts.space', translate, false)).toBe('<shortcuts.space>');
    expect(keyCapLabel('Del', translate, false)).toBe('Del');
    expect(translate).toHaveBeenCalledTimes(1);
  });
});
