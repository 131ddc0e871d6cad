import { usePageStyles } from '../../testing/pageStyles';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { nextTick } from 'vue';
import type { RichTextDoc } from '@core';
import { useI18n } from '@i18n';
import RichTextEditor from './RichTextEditor.vue';
import { BUBBLE_FADE_MS, createBubbleFade } from '../bubbleFade';
import type { RichTextEditorProps } from '../editorTypes';
import { EVERY_NODE_DOC } from '../testing/everyNode';

const { t, setLocale } = useI18n();

beforeAll(() => {
  setLocale('en');
  usePageStyles('light');
});
afterEach(() => cleanup());

const para = (text?: string) => ({
  type: 'paragraph',
  ...(text ? { content: [{ type: 'text', text }] } : {}),
});
const docOf = (...content: unknown[]) => ({ type: 'doc', content }) as RichTextDoc;

async function mount(props: RichTextEditorProps = {}) {
  const onUpdate = vi.fn<(doc: RichTextDoc) => void>();
  const view = render(RichTextEditor, { props: { ...props, 'onUpdate:modelValue': onUpdate } });
  const surface = () => screen.getByRole('textbox');
  const last = () => onUpdate.mock.calls.at(-1)?.[0];
  await screen.findByRole('textbox');
  return { ...view, onUpdate, surface, last };
}

async function typeInto(surface: HTMLElement, text: string) {
  await userEvent.click(surface);
  await userEvent.keyboard(text);
}

function pasteInto(surface: HTMLElement, data: DataTransfer) {
  surface.dispatchEvent(
    new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
  );
}

describe('typing shortcuts', () => {
  it.each([
    ['# ', 'heading'],
    ['- ', 'bulletList'],
    ['1. ', 'orderedList'],
    ['> ', 'blockquote'],
    ['``` ', 'codeBlock'],
    ['---', 'horizontalRule'],
    ['[ ] ', 'taskList'],
  ])('"%s" makes a %s', async (keys, type) => {
    const { surface, last } = await mount();
    await typeInto(surface(), keys.replace(/\[/g, '[['));
    await waitFor(() => expect(last()?.content?.map((node) => node.type)).toContain(type));
  });

  it.each([
    ['https://x.org ', true],
    ['mailto:a@b.c ', true],
    ['example.com ', false],
    ['a@b.c ', false],
  ])('"%s" links: %s', async (typed, linked) => {
    const { surface, last } = await mount();
    await typeInto(surface(), typed);
    await waitFor(() => expect(last()).toBeDefined());
    expect(JSON.stringify(last()).includes('"link"')).toBe(linked);
  });
});

describe('links', () => {
  it('stores no javascript: address from pasted HTML, and draws a stored one without an address', async () => {
    const { surface, last } = await mount();
    await userEvent.click(surface());
    const data = new DataTransfer();
    data.setData('text/html', '<a href="javascript:alert(1)">bad</a>');
    data.setData('text/plain', 'bad');
    pasteInto(surface(), data);
    await waitFor(() => expect(JSON.stringify(last())).toContain('bad'));
    expect(JSON.stringify(last())).not.toContain('javascript');
    cleanup();

    const stored = docOf({
      type: 'paragraph',
      content: [
        { type: 'text', text: 'x', marks: [{ type: 'link', attrs: { href: 'javascript:alert(1)' } }] },
      ],
    });
    await mount({ modelValue: stored });
    const anchor = await waitFor(() => screen.getByRole('textbox').querySelector('a')!);
    expect(anchor.hasAttribute('href')).toBe(false);
  });

  it('links the selection when one address is pasted over it', async () => {
    const { surface, last } = await mount({ modelValue: docOf(para('word')) });
    await userEvent.click(surface());
    await userEvent.keyboard('{Control>}a{/Control}');
    const data = new DataTransfer();
    data.setData('text/plain', 'https://x.org');
    pasteInto(surface(), data);
    await waitFor(() => expect(JSON.stringify(last())).toContain('https://x.org'));
    expect(last()!.content![0]!.content![0]).toMatchObject({ text: 'word', marks: [{ type: 'link' }] });
  });

  it.each([
    ['cancel', null, 'https://old.org'],
    ['an empty answer', '', null],
    ['another scheme', 'ftp://x', 'https://old.org'],
    ['a web address', 'https://new.org', 'https://new.org'],
  ])('the prompt: %s', async (_name, answer, href) => {
    const linked = docOf({
      type: 'paragraph',
      content: [
        { type: 'text', text: 'site', marks: [{ type: 'link', attrs: { href: 'https://old.org' } }] },
      ],
    });
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue(answer);
    const { surface, last } = await mount({ modelValue: linked });
    await userEvent.click(surface());
    await userEvent.keyboard('{Control>}a{/Control}');
    await userEvent.click(await screen.findByRole('button', { name: t('editor.link') }));
    expect(prompt).toHaveBeenCalledWith(t('editor.linkPrompt'), 'https://old.org');
    await nextTick();
    const doc = last() ?? linked;
    const mark = doc.content![0]!.content![0]!.marks?.[0];
    expect(mark?.attrs?.href ?? null).toBe(href);
    prompt.mockRestore();
  });
});

describe('the slash menu', () => {
  it('"/ta" offers only Table; Tab runs it', async () => {
    const { surface, last } = await mount();
    await typeInto(surface(), '/ta');
    const options = await screen.findAllByRole('option');
    expect(options.map((o) => o.textContent?.trim())).toEqual([t('editor.table')]);
    await userEvent.keyboard('{Tab}');
    await waitFor(() => expect(last()?.content?.[0]?.type).toBe('table'));
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('"/zz" shows nothing and Enter splits the paragraph', async () => {
    const { surface, last } = await mount();
    await typeInto(surface(), '/zz');
    expect(screen.queryByRole('listbox')).toBeNull();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(last()?.content).toHaveLength(2));
  });

  it('"/ x" opens nothing', async () => {
    const { surface } = await mount();
    await typeInto(surface(), '/ x');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('Down and Up cycle, Escape closes, a press runs without moving the focus', async () => {
    const { surface, last } = await mount();
    await typeInto(surface(), '/');
    const listbox = await screen.findByRole('listbox');
    const active = () => listbox.querySelector('[aria-selected="true"]')?.textContent?.trim();
    expect(active()).toBe(t('editor.text'));
    await userEvent.keyboard('{ArrowUp}');
    expect(active()).toBe(t('editor.table'));
    await userEvent.keyboard('{ArrowDown}{ArrowDown}');
    expect(active()).toBe(t('editor.heading'));
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('listbox')).toBeNull());
    await userEvent.keyboard('{Backspace}/');
    const quote = await screen.findByRole('option', { name: t('editor.quote') });
    quote.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
    await waitFor(() => expect(last()?.content?.[0]?.type).toBe('blockquote'));
    expect(document.activeElement).toBe(surface());
  });
});

describe('images', () => {
  const png = () => new File([new Uint8Array([137, 80, 78, 71])], 'shot.png', { type: 'image/png' });

  it('a screenshot pasted with text inserts only the image; a failing second upload keeps the first', async () => {
    const imageUpload = vi
      .fn<(file: File) => Promise<string | null>>()
      .mockResolvedValueOnce('att:one')
      .mockRejectedValueOnce(new Error('full'));
    const { surface, last } = await mount({ imageUpload, imageResolver: async () => null });
    await userEvent.click(surface());
    const data = new DataTransfer();
    data.items.add(png());
    data.items.add(png());
    data.setData('text/plain', 'caption');
    pasteInto(surface(), data);
    await waitFor(() => expect(imageUpload).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(JSON.stringify(last())).toContain('att:one'));
    const body = JSON.stringify(last());
    expect(body).not.toContain('caption');
    expect(body.match(/"image"/g)).toHaveLength(1);
  });

  it('a dropped image is uploaded and inserted where it was dropped', async () => {
    const imageUpload = vi.fn(async () => 'att:dropped');
    const { surface, last } = await mount({
      modelValue: docOf(para('first'), para('second')),
      imageUpload,
      imageResolver: async () => null,
    });
    const target = screen.getByText('first').getBoundingClientRect();
    const data = new DataTransfer();
    data.items.add(png());
    const drop = new DragEvent('drop', {
      dataTransfer: data,
      bubbles: true,
      cancelable: true,
      clientX: target.right,
      clientY: target.bottom - 2,
    });
    surface().dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);
    await waitFor(() => expect(JSON.stringify(last())).toContain('att:dropped'));
    expect(last()!.content!.map((node) => node.type)).toEqual(['paragraph', 'image', 'paragraph']);
  });

  it('without imageUpload a pasted image is not taken over', async () => {
    const { surface, onUpdate } = await mount();
    await userEvent.click(surface());
    const data = new DataTransfer();
    data.items.add(png());
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    surface().dispatchEvent(event);
    await nextTick();
    expect(JSON.stringify(onUpdate.mock.calls)).not.toContain('"image"');
  });

  it.each([
    ['no resolver', undefined],
    ['a null answer', async () => null],
    ['a failing resolver', async () => Promise.reject(new Error('gone'))],
  ])('"att:" with %s shows the placeholder', async (_name, imageResolver) => {
    await mount({ modelValue: docOf({ type: 'image', attrs: { src: 'att:x' } }), imageResolver });
    await waitFor(() => expect(document.querySelector('.editor-image__placeholder')).not.toBeNull());
    await waitFor(() =>
      expect(document.querySelector('.editor-image__placeholder')?.getAttribute('data-state')).toBe(
        'missing',
      ),
    );
    expect(document.querySelector('.editor-image img')).toBeNull();
  });

  it('releases object addresses when the image changes and when the editor goes', async () => {
    const revoke = vi.spyOn(URL, 'revokeObjectURL');
    const blob = new Blob([new Uint8Array([1])], { type: 'image/png' });
    const { rerender, unmount } = await mount({
      modelValue: docOf({ type: 'image', attrs: { src: 'att:a' } }),
      imageResolver: async () => blob,
    });
    const first = await waitFor(() => document.querySelector<HTMLImageElement>('.editor-image img')!.src);
    await rerender({ modelValue: docOf({ type: 'image', attrs: { src: 'att:b' } }) });
    await waitFor(() => expect(revoke).toHaveBeenCalledWith(first));
    const second = await waitFor(() => {
      const src = document.querySelector<HTMLImageElement>('.editor-image img')?.src;
      expect(src && src !== first).toBe(true);
      return src!;
    });
    unmount();
    expect(revoke).toHaveBeenCalledWith(second);
    revoke.mockRestore();
  });
});

describe('value flow', () => {
  it('keeps an outside change away while focused and shows the next one after blur, emitting nothing', async () => {
    const { surface, rerender, onUpdate } = await mount({ modelValue: docOf(para('mine')) });
    await userEvent.click(surface());
    await rerender({ modelValue: docOf(para('theirs')) });
    expect(surface().textContent).toBe('mine');
    surface().blur();
    await waitFor(() => expect(document.activeElement).not.toBe(surface()));
    await rerender({ modelValue: docOf(para('later')) });
    await waitFor(() => expect(surface().textContent).toBe('later'));
    expect(onUpdate).not.toHaveBeenCalled();
  });

  it('shows a body the schema refuses as read-only text and emits nothing', async () => {
    const body = docOf({ type: 'callout', content: [{ type: 'text', text: 'from a newer client' }] });
    const { surface, onUpdate } = await mount({ modelValue: body });
    expect(surface().textContent).toBe('from a newer client');
    expect(surface().getAttribute('aria-readonly')).toBe('true');
    await userEvent.click(surface());
    await userEvent.keyboard('typed');
    expect(onUpdate).not.toHaveBeenCalled();
  });
});

describe('mentions', () => {
  const people = Array.from({ length: 12 }, (_, i) => ({ id: `u${i}`, label: `Ann ${i}`, sublabel: 'team' }));
  const mentionItems = (query: string) =>
    people.filter((p) => p.label.toLowerCase().includes(query.toLowerCase()));

  it('offers at most 8 rows and inserts the node and one space', async () => {
    const { surface, last } = await mount({ mentionItems });
    await typeInto(surface(), '@an');
    await waitFor(() => expect(screen.getAllByRole('option')).toHaveLength(8));
    await userEvent.keyboard('{ArrowDown}{Enter}');
    await waitFor(() => expect(JSON.stringify(last())).toContain('"mention"'));
    expect(last()!.content![0]!.content).toEqual([
      { type: 'mention', attrs: { id: 'u1', label: 'Ann 1', mentionSuggestionChar: '@' } },
      { type: 'text', text: ' ' },
    ]);
  });

  it('reuses a space already typed after the query', async () => {
    const { surface, last } = await mount({ mentionItems, modelValue: docOf(para(' tail')) });
    // The caret at the start of the line, put there with the pointer.
    await userEvent.click(surface().querySelector('p')!, { position: { x: 0, y: 4 } });
    await userEvent.keyboard('@an');
    await screen.findAllByRole('option');
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(JSON.stringify(last())).toContain('"mention"'));
    expect(last()!.content![0]!.content).toEqual([
      { type: 'mention', attrs: { id: 'u0', label: 'Ann 0', mentionSuggestionChar: '@' } },
      { type: 'text', text: ' tail' },
    ]);
  });

  it('Escape closes the popup for the rest of the query', async () => {
    const { surface, last } = await mount({ mentionItems });
    await typeInto(surface(), '@a');
    await screen.findAllByRole('option');
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('option')).toBeNull());
    await userEvent.keyboard('n{Enter}');
    expect(screen.queryByRole('option')).toBeNull();
    await waitFor(() => expect(last()?.content).toHaveLength(2));
  });

  it('sits above the "@" near the window bottom', async () => {
    const { surface } = await mount({ mentionItems });
    const host = surface().closest('.cvn-rich-text') as HTMLElement;
    host.style.marginTop = `${window.innerHeight - 120}px`;
    await typeInto(surface(), '@a');
    const popup = await waitFor(() => {
      const el = document.querySelector<HTMLElement>('.cvn-mention-popup')!;
      expect(el.getBoundingClientRect().height).toBeGreaterThan(0);
      return el;
    });
    const caret = window.getSelection()!.getRangeAt(0).getBoundingClientRect();
    await waitFor(() => expect(popup.getBoundingClientRect().bottom).toBeLessThanOrEqual(caret.top));
  });

  it('reads "@" and the label when read-only', async () => {
    const body = docOf({
      type: 'paragraph',
      content: [{ type: 'mention', attrs: { id: 'u1', label: 'Ann', mentionSuggestionChar: '@' } }],
    });
    await mount({ modelValue: body, editable: false });
    const mention = screen.getByText('@Ann');
    expect(mention.classList.contains('cvn-mention')).toBe(true);
    expect(mention.getAttribute('data-id')).toBe('u1');
  });
});

describe('menus, colouring and accessibility', () => {
  it('shows no bubble menu for a selection inside a code block', async () => {
    const selectContents = (element: Element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      window.getSelection()!.removeAllRanges();
      window.getSelection()!.addRange(range);
    };
    const { surface } = await mount({
      modelValue: docOf(para('text'), { type: 'codeBlock', content: [{ type: 'text', text: 'code' }] }),
    });
    const bold = () => screen.queryByRole('button', { name: t('editor.bold') });
    await userEvent.click(surface());
    selectContents(screen.getByText('text'));
    await waitFor(() => expect(bold()).toBeVisible());
    selectContents(screen.getByText('code'));
    await waitFor(() => expect(bold() === null || !bold()!.checkVisibility()).toBe(true));
  });

  it('fades the bubble menu in and out in 120 ms, leaving nothing behind', async () => {
    const { surface } = await mount({ modelValue: docOf(para('fade me'), para('other')) });
    await userEvent.click(surface());
    const range = document.createRange();
    range.selectNodeContents(screen.getByText('fade me'));
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    const bold = await screen.findByRole('button', { name: t('editor.bold') });
    const menu = bold.closest<HTMLElement>('.cvn-rich-text__bubble')!;
    const fadeOf = (element: Element) =>
      element.getAnimations().map((animation) => {
        const effect = animation.effect as KeyframeEffect;
        return { duration: effect.getTiming().duration, from: effect.getKeyframes()[0]?.opacity };
      });
    expect(fadeOf(menu)).toContainEqual({ duration: BUBBLE_FADE_MS, from: '0' });
    // The copy that fades out is read as it is added, before its fade can end.
    const leaving: { inert: boolean; fade: ReturnType<typeof fadeOf> }[] = [];
    const watcher = new MutationObserver((records) => {
      for (const node of records.flatMap((record) => [...record.addedNodes])) {
        if (node instanceof HTMLElement && node.matches('.cvn-rich-text__bubble[aria-hidden="true"]'))
          leaving.push({ inert: node.inert, fade: fadeOf(node) });
      }
    });
    watcher.observe(document.body, { childList: true, subtree: true });
    window.getSelection()!.collapse(screen.getByText('other').firstChild, 2);
    await waitFor(() => expect(menu.isConnected).toBe(false));
    await waitFor(() => expect(leaving).toHaveLength(1));
    watcher.disconnect();
    expect(leaving[0]!.inert).toBe(true);
    expect(leaving[0]!.fade).toContainEqual({ duration: BUBBLE_FADE_MS, from: '1' });
    await waitFor(() => expect(document.querySelector('.cvn-rich-text__bubble')).toBeNull());
  });

  it('shows and hides the bubble menu at once under reduced motion', () => {
    const parent = document.createElement('div');
    const menu = document.createElement('div');
    document.body.append(parent);
    parent.append(menu);
    const fade = createBubbleFade(
      () => menu,
      () => true,
    );
    fade.onShow();
    expect(menu.getAnimations()).toEqual([]);
    menu.remove();
    fade.onHide();
    expect(parent.children.length).toBe(0);
    parent.remove();
  });

  it('offers the table submenu only inside a table', async () => {
    const table = {
      type: 'table',
      content: [{ type: 'tableRow', content: [{ type: 'tableCell', content: [para('cell')] }] }],
    };
    await mount({ modelValue: docOf(para('before'), table) });
    const menuFor = async (target: Element) => {
      await userEvent.click(target);
      target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }));
      return screen.findByRole('menu');
    };
    const outside = await menuFor(screen.getByText('before'));
    expect(outside.textContent).toContain(t('editor.turnInto'));
    expect(outside.textContent).not.toContain(t('editor.addRowBefore'));
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    const inside = await menuFor(screen.getByText('cell'));
    expect(screen.getAllByRole('menuitem').map((item) => item.textContent)).toEqual(
      expect.arrayContaining([expect.stringContaining(t('editor.tableMenu'))]),
    );
    expect(inside).toBeTruthy();
  });

  it.each([
    ['an alias', 'js', 'const a = 1; // note'],
    ['automatic detection', null, 'def main():\n    return "x"'],
  ])('colours code by %s', async (_name, language, code) => {
    await mount({
      modelValue: docOf({ type: 'codeBlock', attrs: { language }, content: [{ type: 'text', text: code }] }),
    });
    await waitFor(() => expect(document.querySelector('pre [class^="hljs-"]')).not.toBeNull());
  });

  it('is a multi-line textbox named by its placeholder, read-only following editable', async () => {
    const { surface, rerender } = await mount({ placeholder: 'Notes here' });
    expect(surface().getAttribute('aria-multiline')).toBe('true');
    expect(surface().getAttribute('aria-readonly')).toBe('false');
    expect(screen.getByRole('textbox', { name: 'Notes here' })).toBe(surface());
    await rerender({ placeholder: '', editable: false });
    await waitFor(() => expect(surface().getAttribute('aria-readonly')).toBe('true'));
    expect(screen.getByRole('textbox', { name: t('quickAdd.notesPlaceholder') })).toBe(surface());
  });
});

describe('checklist boxes', () => {
  it.each([
    ['en', 'Complete “buy bread”', 'Checklist'],
    ['ru', 'Выполнить «buy bread»', 'Чек-лист'],
  ] as const)('are named in the interface language (%s)', async (locale, named, empty) => {
    setLocale(locale);
    try {
      await mount({
        modelValue: docOf({
          type: 'taskList',
          content: [
            { type: 'taskItem', attrs: { checked: false }, content: [para('buy bread')] },
            { type: 'taskItem', attrs: { checked: true }, content: [para()] },
          ],
        }),
      });
      expect(await screen.findByRole('checkbox', { name: named })).toBeTruthy();
      expect(screen.getByRole('checkbox', { name: empty })).toBeTruthy();
    } finally {
      setLocale('en');
    }
  });
});

describe('the look', () => {
  it.each([
    [390, 844, 'light'],
    [390, 844, 'dark'],
    [1280, 800, 'light'],
    [1280, 800, 'dark'],
  ] as const)('draws every kind of block at %i×%i (%s) inside the window', async (width, height, theme) => {
    usePageStyles(theme);
    await page.viewport(width, height);
    const { surface } = await mount({ modelValue: EVERY_NODE_DOC, placeholder: 'Notes' });
    const box = surface().getBoundingClientRect();
    expect(box.height).toBeGreaterThanOrEqual(80);
    expect(box.right).toBeLessThanOrEqual(width);
    expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
    await page.screenshot({ path: `../../../../build/screens/editing/editor-${theme}-${width}.png` });
    usePageStyles('light');
  });
});
