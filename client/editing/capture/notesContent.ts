/** Whether a notes document holds anything worth keeping. */
import { MAX_RICH_TEXT_DEPTH } from '@core';

const CONTENT_NODES: ReadonlySet<string> = new Set(['text', 'image', 'table', 'horizontalRule', 'taskItem']);

interface NodeLike {
  type?: unknown;
  content?: unknown;
}

function isNode(value: unknown): value is NodeLike {
  return typeof value === 'object' && value !== null;
}

/**
 * True when some node of the document is text, an image, a table, a rule or a task item. The walk
 * keeps its own stack, stops at the first such node and reads no deeper than the rich-text limit,
 * so notes of empty paragraphs never count and a deep document cannot overflow the stack.
 */
export function notesHaveContent(doc: unknown): boolean {
  if (!isNode(doc)) return false;
  const stack: { node: NodeLike; depth: number }[] = [{ node: doc, depth: 0 }];
  for (let entry = stack.pop(); entry !== undefined; entry = stack.pop()) {
    const { node, depth } = entry;
    if (typeof node.type === 'string' && CONTENT_NODES.has(node.type)) return true;
    if (depth >= MAX_RICH_TEXT_DEPTH || !Array.isArray(node.content)) continue;
    for (const child of node.content as unknown[]) {
      if (isNode(child)) stack.push({ node: child, depth: depth + 1 });
    }
  }
  return false;
}
