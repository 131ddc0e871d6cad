import { describe, expect, it } from 'vitest';
import { Editor, getSchema } from '@tiptap/core';
import { bodyReferencesAttachment, richTextToMarkdown } from '@core';
import { editorExtensions } from './editorExtensions';
import { readBody } from './bodyCheck';
import { EVERY_NODE_DOC } from './testing/everyNode';

const schema = getSchema(editorExtensions({ imageResolver: async () => null, mentionItems: () => [] }));

function attrDefaults(spec: Record<string, { default?: unknown }> | undefined): Record<string, unknown> {
  return Object.fromEntries(Object.entries(spec ?? {}).map(([name, attr]) => [name, attr.default]));
}

describe('the document vocabulary', () => {
  it('holds exactly the node types with their attributes and defaults', () => {
    const nodes = Object.fromEntries(
      Object.entries(schema.nodes).map(([name, type]) => [name, attrDefaults(type.spec.attrs as never)]),
    );
    expect(nodes).toEqual({
      doc: {},
      paragraph: {},
      text: {},
      heading: { level: 1 },
      bulletList: {},
      orderedList: { start: 1, type: null },
      listItem: {},
      taskList: {},
      taskItem: { checked: false },
      blockquote: {},
      codeBlock: { language: null },
      horizontalRule: {},
      hardBreak: {},
      table: {},
      tableRow: {},
      tableHeader: { colspan: 1, rowspan: 1, colwidth: null },
      tableCell: { colspan: 1, rowspan: 1, colwidth: null },
      image: { src: null, alt: null, title: null },
      mention: { id: null, label: null, mentionSuggestionChar: '@' },
    });
  });

  it('holds exactly the marks, with the link attributes and inline code excluding the rest', () => {
    const marks = Object.fromEntries(
      Object.entries(schema.marks).map(([name, type]) => [name, attrDefaults(type.spec.attrs as never)]),
    );
    expect(marks).toEqual({
      bold: {},
      italic: {},
      strike: {},
      code: {},
      underline: {},
      highlight: {},
      link: { href: null, target: '_blank', rel: 'noopener noreferrer nofollow', class: null },
    });
    const code = schema.marks.code!;
    for (const other of Object.values(schema.marks)) {
      if (other !== code) expect(code.excludes(other)).toBe(true);
    }
  });

  it('is the same without a resolver or mention source, so every stored body loads whole', () => {
    const bare = getSchema(editorExtensions());
    expect(Object.keys(bare.nodes)).toEqual(Object.keys(schema.nodes));
    expect(Object.keys(bare.marks)).toEqual(Object.keys(schema.marks));
  });
});

describe('editor output', () => {
  const editorOn = (content: unknown) =>
    new Editor({ extensions: editorExtensions(), content: content as never, enableContentCheck: true });

  it('loads a body holding every node and mark and gives it back unchanged', () => {
    const editor = editorOn(EVERY_NODE_DOC);
    expect(editor.getJSON()).toEqual(EVERY_NODE_DOC);
    editor.destroy();
  });

  it('reads through the core helpers: a checklist as Markdown, an inserted image as a reference', () => {
    const editor = editorOn({ type: 'doc', content: [{ type: 'paragraph' }] });
    editor.commands.toggleTaskList();
    editor.commands.insertContent({ type: 'text', text: 'x' });
    editor.commands.insertContentAt(editor.state.doc.content.size, {
      type: 'image',
      attrs: { src: 'att:A1' },
    });
    const doc = editor.getJSON();
    expect(richTextToMarkdown(doc)).toContain('- [ ] x');
    expect(bodyReferencesAttachment(doc, 'A1')).toBe(true);
    editor.destroy();
  });

  it.each([
    [
      'an unknown node type',
      { type: 'doc', content: [{ type: 'callout', content: [{ type: 'text', text: 'kept' }] }] },
    ],
    [
      'a block where inline content belongs',
      { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'paragraph' }] }] },
    ],
  ])('reads %s as refused, keeping its text', (_name, body) => {
    const reading = readBody(schema, body);
    expect(reading.refused).toBe(true);
    expect(reading.doc.content?.[0]).toMatchObject({ type: 'paragraph' });
  });

  it('reads a valid body as it is', () => {
    expect(readBody(schema, EVERY_NODE_DOC)).toEqual({ doc: EVERY_NODE_DOC, refused: false });
  });
});
