import type { Schema } from '@tiptap/pm/model';
import { Node as PmNode } from '@tiptap/pm/model';
import { richTextToPlain, type RichTextDoc } from '@core';
import { safeDocCopy } from './safeDocCopy';

/** What the editor shows for a stored body. */
export interface BodyReading {
  doc: RichTextDoc;
  /** The schema refused the body: it is shown as its plain text, read-only, and never written back. */
  refused: boolean;
}

/** The body's plain text, one paragraph a line. */
export function plainTextDoc(value: unknown): RichTextDoc {
  const lines = richTextToPlain(value).split('\n');
  return {
    type: 'doc',
    content: lines.map((line) =>
      line ? { type: 'paragraph', content: [{ type: 'text', text: line }] } : { type: 'paragraph' },
    ),
  };
}

/**
 * Reads a stored body against the editor's schema. A body the schema refuses (written by a newer
 * client or through the API) is not replaced by an empty document, which the next keystroke would
 * store over it: it reads as its plain text and is marked refused.
 */
export function readBody(schema: Schema, value: unknown): BodyReading {
  const doc = safeDocCopy(value);
  try {
    PmNode.fromJSON(schema, doc).check();
    return { doc, refused: false };
  } catch {
    return { doc: plainTextDoc(doc), refused: true };
  }
}
