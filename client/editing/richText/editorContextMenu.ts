import type { Component } from 'vue';
import type { Editor } from '@tiptap/core';
import {
  PhCode,
  PhHighlighterCircle,
  PhLink,
  PhPlus,
  PhTable,
  PhTextB,
  PhTextItalic,
  PhTextStrikethrough,
  PhTextUnderline,
  PhTextT,
} from '@phosphor-icons/vue';
import type { MenuNode } from '@ui';
import type { TextFunction, TextKey } from '@i18n';
import { SLASH_ENTRIES } from './slashMenu';

export type MarkName = 'bold' | 'italic' | 'underline' | 'strike' | 'code' | 'highlight';

export interface MarkToggle {
  mark: MarkName;
  labelKey: TextKey;
  icon: Component;
}

/** The six mark toggles shared by the bubble menu and the context menu, in their order. */
export const MARK_TOGGLES: readonly MarkToggle[] = [
  { mark: 'bold', labelKey: 'editor.bold', icon: PhTextB },
  { mark: 'italic', labelKey: 'editor.italic', icon: PhTextItalic },
  { mark: 'underline', labelKey: 'editor.underline', icon: PhTextUnderline },
  { mark: 'strike', labelKey: 'editor.strike', icon: PhTextStrikethrough },
  { mark: 'code', labelKey: 'editor.codeInline', icon: PhCode },
  { mark: 'highlight', labelKey: 'editor.highlight', icon: PhHighlighterCircle },
];

/** Toggles one mark on the selection, focus back in the editor. */
export function toggleMark(editor: Editor, mark: MarkName): void {
  editor.chain().focus().toggleMark(mark).run();
}

/** The editor's context menu for its current selection; `promptLink` runs the link prompt. */
export function editorContextMenu(editor: Editor, t: TextFunction, promptLink: () => void): MenuNode[] {
  const chain = () => editor.chain().focus();
  const marks: MenuNode[] = MARK_TOGGLES.map(({ mark, labelKey, icon }) => ({
    id: `mark-${mark}`,
    label: t(labelKey),
    icon,
    checked: editor.isActive(mark),
    run: () => toggleMark(editor, mark),
  }));
  const nodes: MenuNode[] = [
    ...marks,
    { id: 'link', label: t('editor.link'), icon: PhLink, checked: editor.isActive('link'), run: promptLink },
    { id: 'sep-blocks', separator: true },
    {
      id: 'turn-into',
      label: t('editor.turnInto'),
      icon: PhTextT,
      children: SLASH_ENTRIES.filter((entry) => entry.id !== 'table').map((entry) => ({
        id: `turn-${entry.id}`,
        label: t(entry.labelKey),
        run: () => entry.apply(chain()).run(),
      })),
    },
    {
      id: 'insert',
      label: t('editor.insert'),
      icon: PhPlus,
      children: [
        {
          id: 'insert-table',
          label: t('editor.table'),
          run: () => chain().insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(),
        },
        { id: 'insert-divider', label: t('editor.divider'), run: () => chain().setHorizontalRule().run() },
      ],
    },
  ];
  if (editor.isActive('table')) {
    nodes.push({ id: 'sep-table', separator: true }, tableMenu(editor, t));
  }
  return nodes;
}

function tableMenu(editor: Editor, t: TextFunction): MenuNode {
  const chain = () => editor.chain().focus();
  return {
    id: 'table',
    label: t('editor.tableMenu'),
    icon: PhTable,
    children: [
      { id: 'row-before', label: t('editor.addRowBefore'), run: () => chain().addRowBefore().run() },
      { id: 'row-after', label: t('editor.addRowAfter'), run: () => chain().addRowAfter().run() },
      { id: 'col-before', label: t('editor.addColBefore'), run: () => chain().addColumnBefore().run() },
      { id: 'col-after', label: t('editor.addColAfter'), run: () => chain().addColumnAfter().run() },
      { id: 'header-row', label: t('editor.toggleHeader'), run: () => chain().toggleHeaderRow().run() },
      { id: 'delete-row', label: t('editor.deleteRow'), danger: true, run: () => chain().deleteRow().run() },
      {
        id: 'delete-col',
        label: t('editor.deleteCol'),
        danger: true,
        run: () => chain().deleteColumn().run(),
      },
      {
        id: 'delete-table',
        label: t('editor.deleteTable'),
        danger: true,
        run: () => chain().deleteTable().run(),
      },
    ],
  };
}
