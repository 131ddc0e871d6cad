import type { ChainedCommands, Editor } from '@tiptap/core';
import type { TextKey } from '@i18n';

export type SlashEntryId =
  'text' | 'heading' | 'bullet' | 'ordered' | 'checklist' | 'quote' | 'codeBlock' | 'table';

export interface SlashEntry {
  id: SlashEntryId;
  labelKey: TextKey;
  /** Adds the entry's change to a chain that already holds the focus. */
  apply: (chain: ChainedCommands) => ChainedCommands;
}

/** The block kinds offered by "/" and by the context menu's "Turn into" (all but the table). */
export const SLASH_ENTRIES: readonly SlashEntry[] = [
  { id: 'text', labelKey: 'editor.text', apply: (c) => c.setParagraph() },
  { id: 'heading', labelKey: 'editor.heading', apply: (c) => c.toggleHeading({ level: 2 }) },
  { id: 'bullet', labelKey: 'editor.bullet', apply: (c) => c.toggleBulletList() },
  { id: 'ordered', labelKey: 'editor.ordered', apply: (c) => c.toggleOrderedList() },
  { id: 'checklist', labelKey: 'editor.checklist', apply: (c) => c.toggleTaskList() },
  { id: 'quote', labelKey: 'editor.quote', apply: (c) => c.toggleBlockquote() },
  { id: 'codeBlock', labelKey: 'editor.codeBlock', apply: (c) => c.toggleCodeBlock() },
  {
    id: 'table',
    labelKey: 'editor.table',
    apply: (c) => c.insertTable({ rows: 3, cols: 3, withHeaderRow: true }),
  },
];

/** The caret's paragraph text as the menu reads it. */
export interface SlashContext {
  /** True when the selection is a caret inside a paragraph. */
  caretInParagraph: boolean;
  paragraphText: string;
}

const SLASH_TEXT = /^\/(\S*)$/;

/** The query after "/" when the caret's paragraph holds only "/" and non-space characters, else null. */
export function slashQuery({ caretInParagraph, paragraphText }: SlashContext): string | null {
  if (!caretInParagraph) return null;
  const match = SLASH_TEXT.exec(paragraphText);
  return match ? (match[1] ?? '') : null;
}

/** The entries whose label, in lower case, holds the lower-cased query. */
export function matchingSlashEntries(query: string, label: (entry: SlashEntry) => string): SlashEntry[] {
  const wanted = query.toLowerCase();
  return SLASH_ENTRIES.filter((entry) => label(entry).toLowerCase().includes(wanted));
}

/** The menu's reading of the editor's current state. */
export function slashContextOf(editor: Editor): SlashContext {
  const { selection } = editor.state;
  const parent = selection.$from.parent;
  return {
    caretInParagraph: selection.empty && parent.type.name === 'paragraph',
    paragraphText: parent.textContent,
  };
}

/** Removes "/" and the query (paragraph start to caret), then applies the entry, focus kept. */
export function runSlashEntry(editor: Editor, entry: SlashEntry): void {
  const { $from } = editor.state.selection;
  const start = $from.start();
  entry.apply(editor.chain().focus().deleteRange({ from: start, to: $from.pos })).run();
}
