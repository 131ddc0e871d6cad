import { describe, expect, it } from 'vitest';
import { MAX_RICH_TEXT_DEPTH } from '@core';
import { emptyDoc, safeDocCopy } from './safeDocCopy';

function depthOf(doc: unknown): number {
  let depth = 0;
  let node = doc as { content?: unknown[] } | undefined;
  while (node?.content?.length) {
    node = node.content[0] as { content?: unknown[] };
    depth++;
  }
  return depth;
}

describe('safeDocCopy', () => {
  it('drops prototype-reaching keys at any depth and keeps the rest', () => {
    const hostile = JSON.parse(
      '{"type":"doc","constructor":1,"content":[{"type":"paragraph","__proto__":{"polluted":true},' +
        '"content":[{"type":"text","text":"hi","prototype":2,"marks":[{"type":"bold","__proto__":{"x":1}}]}]}]}',
    );
    const copy = safeDocCopy(hostile);
    expect(copy).toEqual({
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'hi', marks: [{ type: 'bold' }] }] }],
    });
    expect(JSON.stringify(copy)).not.toMatch(/__proto__|constructor|prototype|polluted/);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('copies rather than shares', () => {
    const source = { type: 'doc', content: [{ type: 'paragraph', attrs: { a: [1, 2] } }] };
    const copy = safeDocCopy(source);
    expect(copy).toEqual(source);
    expect(copy.content?.[0]).not.toBe(source.content[0]);
  });

  it.each([null, undefined, 'doc', 42, [], { content: [] }, { type: 7 }])(
    'reads %j as an empty document',
    (value) => {
      expect(safeDocCopy(value)).toEqual(emptyDoc());
    },
  );

  it('cuts a 10,000-deep document at the depth bound without throwing', () => {
    let deep: Record<string, unknown> = { type: 'text', text: 'bottom' };
    for (let i = 0; i < 10_000; i++) deep = { type: 'blockquote', content: [deep] };
    const copy = safeDocCopy({ type: 'doc', content: [deep] });
    expect(depthOf(copy)).toBe(MAX_RICH_TEXT_DEPTH);
  });
});
