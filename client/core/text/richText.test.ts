import { describe, expect, it } from 'vitest';
import type { RichTextNode } from '../model/records';
import {
  MAX_RICH_TEXT_DEPTH,
  bodyReferencesAttachment,
  richTextExcerpt,
  richTextToMarkdown,
  richTextToPlain,
} from './richText';

const text = (value: string, marks?: RichTextNode['marks']): RichTextNode =>
  marks ? { type: 'text', text: value, marks } : { type: 'text', text: value };
const paragraph = (...content: RichTextNode[]): RichTextNode => ({ type: 'paragraph', content });
const doc = (...content: RichTextNode[]): RichTextNode => ({ type: 'doc', content });
const item = (type: string, ...content: RichTextNode[]): RichTextNode => ({ type, content });
const image = (src: string, alt?: string): RichTextNode => ({
  type: 'image',
  attrs: alt === undefined ? { src } : { src, alt },
});

/** A document whose text sits `depth` levels below the root, inside nested quotes. */
function nested(depth: number, leaf: RichTextNode): RichTextNode {
  let node = leaf;
  for (let level = depth - 1; level > 0; level--) node = item('blockquote', node);
  return doc(node);
}

describe('richTextToPlain', () => {
  it.each([
    ['two paragraphs', doc(paragraph(text('a')), paragraph(text('b'))), 'a\nb'],
    [
      'empty paragraphs between',
      doc(paragraph(text('a')), paragraph(), paragraph(), paragraph(text('b'))),
      'a\nb',
    ],
    ['inline runs', doc(paragraph(text('one '), text('two', [{ type: 'bold' }]))), 'one two'],
    [
      'lists and headings',
      doc(
        item('heading', text('Plan')),
        item('bulletList', item('listItem', paragraph(text('x'))), item('listItem', paragraph(text('y')))),
        { type: 'horizontalRule' },
        item('codeBlock', text('let a = 1;')),
      ),
      'Plan\nx\ny\nlet a = 1;',
    ],
    [
      'table rows',
      doc(
        item(
          'table',
          item(
            'tableRow',
            item('tableCell', paragraph(text('c1'))),
            item('tableCell', paragraph(text('c2'))),
          ),
          item('tableRow', item('tableCell', paragraph(text('d')))),
        ),
      ),
      'c1\nc2\nd',
    ],
    ['surrounding blanks', doc(paragraph(text('  padded  '))), 'padded'],
    [
      'unknown nodes and bad members',
      { type: 'doc', content: [{ type: 'mystery', text: 'm' }, 'junk', { text: 7 }, null] },
      'm',
    ],
    ['not an object', 'plain text', ''],
    ['null', null, ''],
    ['a list', [paragraph(text('a'))], ''],
  ])('%s', (_name, value, plain) => {
    expect(richTextToPlain(value)).toBe(plain);
  });

  it('reads text down to the depth limit and leaves deeper nesting out', () => {
    expect(richTextToPlain(nested(MAX_RICH_TEXT_DEPTH, text('deep')))).toBe('deep');
    expect(richTextToPlain(nested(MAX_RICH_TEXT_DEPTH + 1, text('deeper')))).toBe('');
  });

  it('walks a document nested far beyond the limit without overflowing the stack', () => {
    expect(richTextToPlain(nested(200_000, text('lost')))).toBe('');
  });
});

describe('richTextExcerpt', () => {
  it.each([
    ['exactly 200 characters', doc(paragraph(text('x'.repeat(200)))), 200, 'x'.repeat(200)],
    ['201 characters', doc(paragraph(text('x'.repeat(201)))), 200, `${'x'.repeat(200)}…`],
    [
      'trailing blanks at the cut',
      doc(paragraph(text(`${'x'.repeat(10)}   tail`))),
      12,
      `${'x'.repeat(10)}…`,
    ],
    ['lines joined', doc(paragraph(text('a')), paragraph(text('b')), paragraph(text('c'))), 200, 'a · b · c'],
    ['not a document', 42, 200, ''],
    ['never half an emoji', doc(paragraph(text(`ab😀cd`))), 3, 'ab…'],
  ])('%s', (_name, value, max, excerpt) => {
    expect(richTextExcerpt(value, max)).toBe(excerpt);
  });

  it('cuts at 200 characters by default', () => {
    expect(richTextExcerpt(doc(paragraph(text('y'.repeat(300)))))).toBe(`${'y'.repeat(200)}…`);
  });
});

describe('richTextToMarkdown', () => {
  it('writes marks in the order of the mark list', () => {
    const link = { type: 'link', attrs: { href: 'https://example.org' } };
    expect(
      richTextToMarkdown(
        doc(
          paragraph(
            text('bold link', [{ type: 'bold' }, link]),
            text(' and '),
            text('x', [{ type: 'italic' }, { type: 'code' }, { type: 'strike' }, { type: 'underline' }]),
            text(' '),
            text('no href', [{ type: 'link', attrs: {} }]),
          ),
        ),
      ),
    ).toBe('[**bold link**](https://example.org) and ~~`*x*`~~ no href');
  });

  it('writes one block per top-level node, blank lines between', () => {
    const body = doc(
      item('heading', text('Title')),
      { type: 'heading', attrs: { level: 3 }, content: [text('Sub')] },
      paragraph(text('Some '), text('text'), { type: 'hardBreak' }, image('att:inline')),
      paragraph(),
      item(
        'orderedList',
        item(
          'listItem',
          paragraph(text('one')),
          item('bulletList', item('listItem', paragraph(text('inner')))),
        ),
        item('listItem', paragraph(text('two'))),
      ),
      item('bulletList', item('listItem', paragraph(text('dash')))),
      item(
        'taskList',
        { type: 'taskItem', attrs: { checked: true }, content: [paragraph(text('done'))] },
        { type: 'taskItem', attrs: { checked: false }, content: [paragraph(text('open'))] },
        item('taskItem', paragraph(text('plain'))),
      ),
      item('blockquote', paragraph(text('quoted')), paragraph(text('more'))),
      item('codeBlock', text('const a = 1;')),
      { type: 'horizontalRule' },
      image('att:01HX', 'Photo'),
      { type: 'image', attrs: {} },
    );
    expect(richTextToMarkdown(body)).toBe(
      [
        '# Title',
        '### Sub',
        'Some text',
        '1. one\n2. two',
        '- dash',
        '- [x] done\n- [ ] open\n- [ ] plain',
        '> quoted\n> more',
        '```\nconst a = 1;\n```',
        '---',
        '![Photo](att:01HX)',
        '![]()',
      ].join('\n\n'),
    );
  });

  it.each([
    [{ level: 9 }, '###### H'],
    [{ level: 0 }, '# H'],
    [{ level: 1e9 }, '###### H'],
    [{ level: '2' }, '# H'],
    [{ level: 2.5 }, '# H'],
  ])('a heading with %j is written as %j', (attrs, markdown) => {
    expect(richTextToMarkdown(doc({ type: 'heading', attrs, content: [text('H')] }))).toBe(markdown);
  });

  it('gives the empty text for a value that is not a document', () => {
    expect(richTextToMarkdown(undefined)).toBe('');
    expect(richTextToMarkdown('# not a doc')).toBe('');
  });
});

describe('bodyReferencesAttachment', () => {
  const inList = doc(item('bulletList', item('listItem', paragraph(text('see')), image('att:A1'))));
  const inQuote = doc(item('blockquote', item('blockquote', paragraph(image('att:B2')))));
  it.each([
    ['an image in a list item', inList, 'A1', true],
    ['an image in a nested quote', inQuote, 'B2', true],
    ['another id', inList, 'A2', false],
    ['a prefix of the id', inList, 'A', false],
    [
      'a link to the attachment',
      doc(paragraph(text('x', [{ type: 'link', attrs: { src: 'att:A1' } }]))),
      'A1',
      false,
    ],
    ['an image under an unknown member', { type: 'doc', extra: { deep: [[image('att:C3')]] } }, 'C3', true],
    ['not an object', 'att:A1', 'A1', false],
    ['attrs that are a list', { type: 'image', attrs: ['att:A1'] }, 'A1', false],
  ])('%s', (_name, body, id, found) => {
    expect(bodyReferencesAttachment(body, id)).toBe(found);
  });

  it('finds an image at the depth limit and not below it', () => {
    expect(bodyReferencesAttachment(nested(MAX_RICH_TEXT_DEPTH, image('att:D')), 'D')).toBe(true);
    expect(bodyReferencesAttachment(nested(MAX_RICH_TEXT_DEPTH + 1, image('att:D')), 'D')).toBe(false);
    expect(bodyReferencesAttachment(nested(200_000, image('att:D')), 'D')).toBe(false);
  });
});
