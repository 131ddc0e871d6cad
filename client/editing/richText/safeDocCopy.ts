import { MAX_RICH_TEXT_DEPTH, isPlainObject, type RichTextDoc } from '@core';

/** Keys never copied out of a stored document: they could reach an object's prototype. */
const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

const EMPTY_DOC: RichTextDoc = { type: 'doc', content: [{ type: 'paragraph' }] };

/** A fresh empty document, for an absent or unreadable body. */
export function emptyDoc(): RichTextDoc {
  return structuredClone(EMPTY_DOC);
}

interface CopyStep {
  source: unknown;
  /** Where the copy goes: a key of a record, or a slot of an array. */
  target: Record<string, unknown> | unknown[];
  key: string | number;
  depth: number;
}

/**
 * A deep copy of a stored document that is safe to hand to the editor. Prototype-reaching keys are
 * left out at every depth; nodes nested deeper than MAX_RICH_TEXT_DEPTH are dropped (a hostile body
 * would otherwise overflow the stack of every recursive walk); a value that is not an object with a
 * string `type` gives an empty document. The walk keeps its own stack, so no depth can throw.
 */
export function safeDocCopy(value: unknown): RichTextDoc {
  if (!isPlainObject(value) || typeof value.type !== 'string') return emptyDoc();
  const holder: Record<string, unknown> = {};
  const stack: CopyStep[] = [{ source: value, target: holder, key: 'root', depth: 0 }];
  for (let step = stack.pop(); step; step = stack.pop()) {
    const { source, target, key, depth } = step;
    const place = (copy: unknown) => {
      if (Array.isArray(target)) target.push(copy);
      else target[key as string] = copy;
    };
    if (Array.isArray(source)) {
      const copy: unknown[] = [];
      place(copy);
      // A node's `content` holds the nodes one level down; other lists (marks, widths) do not nest.
      const childDepth = key === 'content' ? depth + 1 : depth;
      if (childDepth > MAX_RICH_TEXT_DEPTH) continue;
      // Children are pushed last-first so that they are copied, and pushed into `copy`, in order.
      for (let i = source.length - 1; i >= 0; i--)
        stack.push({ source: source[i], target: copy, key: i, depth: childDepth });
      continue;
    }
    if (isPlainObject(source)) {
      const copy: Record<string, unknown> = {};
      place(copy);
      for (const name of Object.keys(source).reverse()) {
        if (FORBIDDEN_KEYS.has(name)) continue;
        stack.push({ source: source[name], target: copy, key: name, depth });
      }
      continue;
    }
    place(source);
  }
  return holder.root as RichTextDoc;
}
