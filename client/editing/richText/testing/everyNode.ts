import type { RichTextDoc, RichTextMark, RichTextNode } from '@core';

const text = (value: string, marks?: RichTextMark[]): RichTextNode => ({
  type: 'text',
  text: value,
  ...(marks ? { marks } : {}),
});
const para = (...content: RichTextNode[]): RichTextNode => ({ type: 'paragraph', content });
const cell = (
  type: 'tableHeader' | 'tableCell',
  value: string,
  colwidth: number[] | null = null,
): RichTextNode => ({
  type,
  attrs: { colspan: 1, rowspan: 1, colwidth },
  content: [para(text(value))],
});

/** A body holding every node type and mark of the vocabulary, each attribute written out. */
export const EVERY_NODE_DOC: RichTextDoc = {
  type: 'doc',
  content: [
    { type: 'heading', attrs: { level: 3 }, content: [text('Plan')] },
    para(
      text('b', [{ type: 'bold' }]),
      text('i', [{ type: 'italic' }]),
      text('s', [{ type: 'strike' }]),
      text('c', [{ type: 'code' }]),
      text('u', [{ type: 'underline' }]),
      text('h', [{ type: 'highlight' }]),
      text('l', [
        {
          type: 'link',
          attrs: {
            href: 'https://x.org',
            target: '_blank',
            rel: 'noopener noreferrer nofollow',
            class: null,
          },
        },
      ]),
      { type: 'hardBreak' },
      { type: 'mention', attrs: { id: 'u1', label: 'Ann', mentionSuggestionChar: '@' } },
    ),
    { type: 'bulletList', content: [{ type: 'listItem', content: [para(text('one'))] }] },
    {
      type: 'orderedList',
      attrs: { start: 3, type: null },
      content: [{ type: 'listItem', content: [para(text('three'))] }],
    },
    {
      type: 'taskList',
      content: [
        {
          type: 'taskItem',
          attrs: { checked: true },
          content: [
            para(text('done')),
            {
              type: 'taskList',
              content: [{ type: 'taskItem', attrs: { checked: false }, content: [para(text('nested'))] }],
            },
          ],
        },
      ],
    },
    { type: 'blockquote', content: [para(text('quoted'))] },
    { type: 'codeBlock', attrs: { language: 'js' }, content: [text('const a = 1;')] },
    { type: 'horizontalRule' },
    {
      type: 'table',
      content: [
        { type: 'tableRow', content: [cell('tableHeader', 'H', [120]), cell('tableHeader', 'I')] },
        { type: 'tableRow', content: [cell('tableCell', 'a'), cell('tableCell', 'b')] },
      ],
    },
    { type: 'image', attrs: { src: 'att:01HX', alt: 'shot', title: null } },
  ],
};
