import type { AnyExtension, Attribute } from '@tiptap/core';
import { mergeAttributes } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { TaskItem, TaskList } from '@tiptap/extension-list';
import { Table, TableCell, TableHeader, TableRow } from '@tiptap/extension-table';
import Image from '@tiptap/extension-image';
import Highlight from '@tiptap/extension-highlight';
import Link, { isAllowedUri } from '@tiptap/extension-link';
import Mention from '@tiptap/extension-mention';
import { Placeholder } from '@tiptap/extensions';
import CodeBlockLowlight from '@tiptap/extension-code-block-lowlight';
import { VueNodeViewRenderer } from '@tiptap/vue-3';
import { codeHighlighter } from './codeHighlighter';
import { mentionSuggestion } from './mentionPopup';
import type { ImageResolver, MentionItems } from './editorTypes';
import EditorImageView from './components/EditorImageView.vue';

export interface EditorExtensionOptions {
  imageResolver?: ImageResolver;
  mentionItems?: MentionItems;
  /** The placeholder text, read afresh on every draw so that it follows the owner's prop. */
  placeholder?: () => string;
  /** The accessible name of a checklist item's box, from the item's text and whether it is ticked. */
  checklistItemLabel?: (text: string, checked: boolean) => string;
}

/** Only typed or pasted addresses with these beginnings become links on their own. */
export const AUTO_LINK_PATTERN = /^(https?:\/\/|mailto:)/i;

/** The toolkit's attributes of a node or mark reduced to the stored ones. */
function keepAttributes(parent: unknown, names: readonly string[]): Record<string, Attribute> {
  const attributes = (parent ?? {}) as Record<string, Attribute | undefined>;
  const kept: Record<string, Attribute> = {};
  for (const name of names) {
    const attribute = attributes[name];
    if (attribute) kept[name] = attribute;
  }
  return kept;
}

const allowedHref = (href: unknown): boolean =>
  typeof href === 'string' && href !== '' && !!isAllowedUri(href);

/** Links keep href, target, rel and class; an address of a refused scheme is drawn without one. */
const SafeLink = Link.extend({
  addAttributes() {
    return keepAttributes(this.parent?.(), ['href', 'target', 'rel', 'class']);
  },
  renderHTML({ HTMLAttributes }) {
    const attrs = mergeAttributes(this.options.HTMLAttributes, HTMLAttributes);
    if (!allowedHref(attrs.href)) delete attrs.href;
    return ['a', attrs, 0];
  },
}).configure({
  openOnClick: false,
  autolink: true,
  linkOnPaste: true,
  shouldAutoLink: (url: string) => AUTO_LINK_PATTERN.test(url),
});

/**
 * Block images with src, alt and title only. The node always exists, so a stored body loads whole;
 * making one from Markdown-style typing or pasted HTML needs a resolver to show it.
 */
function imageExtension(imageResolver: ImageResolver | undefined): AnyExtension {
  return Image.extend({
    addOptions() {
      return { ...this.parent!(), resolve: imageResolver ?? null };
    },
    addAttributes() {
      return keepAttributes(this.parent?.(), ['src', 'alt', 'title']);
    },
    parseHTML() {
      return imageResolver ? (this.parent?.() ?? []) : [];
    },
    addInputRules() {
      return imageResolver ? (this.parent?.() ?? []) : [];
    },
    addNodeView() {
      return VueNodeViewRenderer(EditorImageView);
    },
  }).configure({ inline: false, allowBase64: false });
}

/** Table cells keep their span and column widths only (no alignment). */
const CELL_ATTRIBUTES = ['colspan', 'rowspan', 'colwidth'] as const;
const SpanCell = TableCell.extend({
  addAttributes() {
    return keepAttributes(this.parent?.(), CELL_ATTRIBUTES);
  },
});
const SpanHeader = TableHeader.extend({
  addAttributes() {
    return keepAttributes(this.parent?.(), CELL_ATTRIBUTES);
  },
});

/**
 * Resizable tables whose view is known from the start. The resizing plugin would otherwise set the
 * same view only once the plugins are in, and that change redraws the whole document on mount.
 */
const ResizableTable = Table.extend({
  addNodeView() {
    const { View, cellMinWidth, resizable } = this.options;
    if (!resizable || !this.editor.isEditable || !View) return this.parent?.() ?? null;
    return ({ node, view }) => new View(node, cellMinWidth, view);
  },
}).configure({ resizable: true });

function mentionExtension(mentionItems: MentionItems | undefined): AnyExtension {
  return Mention.extend({
    addProseMirrorPlugins() {
      return mentionItems ? (this.parent?.() ?? []) : [];
    },
  }).configure({
    HTMLAttributes: { class: 'cvn-mention' },
    ...(mentionItems ? { suggestion: mentionSuggestion(mentionItems) } : {}),
  });
}

/** The editor's feature set; its schema is the stored document vocabulary. */
export function editorExtensions(options: EditorExtensionOptions = {}): AnyExtension[] {
  return [
    StarterKit.configure({
      codeBlock: false,
      link: false,
      trailingNode: false,
      heading: { levels: [1, 2, 3, 4, 5, 6] },
    }),
    SafeLink,
    CodeBlockLowlight.configure({ lowlight: codeHighlighter() }),
    TaskList,
    TaskItem.configure({
      nested: true,
      ...(options.checklistItemLabel
        ? {
            a11y: {
              checkboxLabel: (node, checked) => options.checklistItemLabel?.(node.textContent, checked) ?? '',
            },
          }
        : {}),
    }),
    ResizableTable,
    TableRow,
    SpanHeader,
    SpanCell,
    Highlight.configure({ multicolor: false }),
    imageExtension(options.imageResolver),
    mentionExtension(options.mentionItems),
    Placeholder.configure({
      placeholder: () => options.placeholder?.() ?? '',
      showOnlyWhenEditable: true,
    }),
  ];
}
