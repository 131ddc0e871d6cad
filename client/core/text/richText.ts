/**
 * Helpers over rich-text documents (item and comment bodies): plain text, a
 * short excerpt, Markdown, and whether a body shows a given attachment.
 * Bodies come from storage, sync and other devices, so every function takes
 * any value, never throws, and walks the tree with its own stack: nesting
 * deeper than MAX_RICH_TEXT_DEPTH is not read.
 */

import { isPlainObject } from '../util/json';

/** Nodes deeper than this (the root is at depth 0) are left out of every walk. */
export const MAX_RICH_TEXT_DEPTH = 128;

/** The prefix of an image `src` that names an attachment by its id. */
export const ATTACHMENT_SRC_PREFIX = 'att:';

/** Block types that end a line in plain text. */
const LINE_BLOCKS = new Set([
  'paragraph',
  'heading',
  'listItem',
  'taskItem',
  'blockquote',
  'codeBlock',
  'tableRow',
]);

type Node = Record<string, unknown>;

function asNode(value: unknown): Node | null {
  return isPlainObject(value) ? value : null;
}

function childrenOf(node: Node): Node[] {
  if (!Array.isArray(node.content)) return [];
  const children: Node[] = [];
  for (const child of node.content as unknown[]) {
    const childNode = asNode(child);
    if (childNode) children.push(childNode);
  }
  return children;
}

function attrOf(node: Node, name: string): unknown {
  return isPlainObject(node.attrs) ? node.attrs[name] : undefined;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Either a node to visit at a depth, or the newline that closes a line block. */
type PlainStep = { node: Node; depth: number } | { newline: true };

/** Depth-first text of the tree; each line block ends with a newline; runs of newlines become one, ends trimmed. */
export function richTextToPlain(doc: unknown): string {
  const root = asNode(doc);
  if (!root) return '';
  const parts: string[] = [];
  const stack: PlainStep[] = [{ node: root, depth: 0 }];
  for (let step = stack.pop(); step; step = stack.pop()) {
    if ('newline' in step) {
      parts.push('\n');
      continue;
    }
    const { node, depth } = step;
    parts.push(textOf(node.text));
    if (typeof node.type === 'string' && LINE_BLOCKS.has(node.type)) stack.push({ newline: true });
    if (depth < MAX_RICH_TEXT_DEPTH) {
      const children = childrenOf(node);
      for (let i = children.length - 1; i >= 0; i--)
        stack.push({ node: children[i] as Node, depth: depth + 1 });
    }
  }
  return parts
    .join('')
    .replace(/\n{2,}/g, '\n')
    .trim();
}

/** The plain text on one line, newline runs shown as " · ", cut to `max` characters with "…". */
export function richTextExcerpt(doc: unknown, max = 200): string {
  const line = richTextToPlain(doc).replace(/\n+/g, ' · ');
  if (line.length <= max) return line;
  let cut = line.slice(0, Math.max(0, max));
  if (/[\uD800-\uDBFF]$/.test(cut)) cut = cut.slice(0, -1);
  return `${cut.trimEnd()}…`;
}

const MARK_WRAPS: Readonly<Record<string, string>> = { bold: '**', italic: '*', code: '`', strike: '~~' };

function withMarks(text: string, marks: unknown): string {
  if (text === '' || !Array.isArray(marks)) return text;
  let marked = text;
  for (const mark of marks) {
    const type = isPlainObject(mark) ? mark.type : undefined;
    if (typeof type !== 'string') continue;
    const wrap = Object.hasOwn(MARK_WRAPS, type) ? MARK_WRAPS[type] : undefined;
    if (wrap !== undefined) marked = `${wrap}${marked}${wrap}`;
    else if (type === 'link') {
      const href = attrOf(mark as Node, 'href');
      if (typeof href === 'string' && href !== '') marked = `[${marked}](${href})`;
    }
  }
  return marked;
}

/** The node's direct children's text with their marks applied; children without text add nothing. */
function inlineText(node: Node): string {
  return childrenOf(node)
    .map((child) => withMarks(textOf(child.text), child.marks))
    .join('');
}

function headingLevel(node: Node): number {
  const level = attrOf(node, 'level');
  return typeof level === 'number' && Number.isInteger(level) ? Math.min(Math.max(level, 1), 6) : 1;
}

function listItemText(item: Node): string {
  return childrenOf(item).map(inlineText).join(' ').trim();
}

function listMarker(listType: string, item: Node, position: number): string {
  if (listType === 'orderedList') return `${position}.`;
  if (listType === 'taskList') return attrOf(item, 'checked') === true ? '- [x]' : '- [ ]';
  return '-';
}

function markdownBlock(node: Node): string {
  const type = typeof node.type === 'string' ? node.type : '';
  switch (type) {
    case 'heading':
      return `${'#'.repeat(headingLevel(node))} ${inlineText(node)}`;
    case 'bulletList':
    case 'orderedList':
    case 'taskList':
      return childrenOf(node)
        .map((item, index) => `${listMarker(type, item, index + 1)} ${listItemText(item)}`)
        .join('\n');
    case 'blockquote':
      return childrenOf(node)
        .map((child) => `> ${inlineText(child)}`)
        .join('\n');
    case 'codeBlock':
      return `\`\`\`\n${inlineText(node)}\n\`\`\``;
    case 'horizontalRule':
      return '---';
    case 'image':
      return `![${textOf(attrOf(node, 'alt'))}](${textOf(attrOf(node, 'src'))})`;
    default:
      return inlineText(node);
  }
}

/** Markdown of the document: one block per top-level node, blank lines between them. */
export function richTextToMarkdown(doc: unknown): string {
  const root = asNode(doc);
  if (!root) return '';
  return childrenOf(root)
    .map((node) => markdownBlock(node).trimEnd())
    .filter((block) => block !== '')
    .join('\n\n')
    .trim();
}

/**
 * Whether any object anywhere in the value is an image whose `attrs.src` is
 * "att:" + the attachment id. Depth counts objects as node depth does (the
 * nodes of a `content` list lie one level below their parent); a list held
 * directly in a list counts one level more.
 */
export function bodyReferencesAttachment(body: unknown, attachmentId: string): boolean {
  if (typeof body !== 'object' || body === null) return false;
  const wanted = ATTACHMENT_SRC_PREFIX + attachmentId;
  const stack: { value: object; depth: number }[] = [{ value: body, depth: 0 }];
  for (let entry = stack.pop(); entry; entry = stack.pop()) {
    const { value, depth } = entry;
    if (depth > MAX_RICH_TEXT_DEPTH) continue;
    if (Array.isArray(value)) {
      for (const element of value as unknown[]) {
        if (typeof element === 'object' && element !== null) {
          stack.push({ value: element, depth: Array.isArray(element) ? depth + 1 : depth });
        }
      }
      continue;
    }
    const node = value as Node;
    if (node.type === 'image' && attrOf(node, 'src') === wanted) return true;
    for (const member of Object.values(node)) {
      if (typeof member === 'object' && member !== null) stack.push({ value: member, depth: depth + 1 });
    }
  }
  return false;
}
