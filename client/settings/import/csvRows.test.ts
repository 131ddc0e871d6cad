import { describe, expect, it } from 'vitest';
import { parseCsvRows } from './csvRows';

describe('parseCsvRows', () => {
  it.each([
    [
      'plain cells',
      'a,b,c\n1,2,3',
      [
        ['a', 'b', 'c'],
        ['1', '2', '3'],
      ],
    ],
    [
      'Windows line ends and a trailing one',
      'a,b\r\n1,2\r\n',
      [
        ['a', 'b'],
        ['1', '2'],
      ],
    ],
    ['a lone carriage return', 'a\rb', [['a'], ['b']]],
    [
      'a byte-order mark before the header',
      '\uFEFFTYPE,CONTENT\ntask,x',
      [
        ['TYPE', 'CONTENT'],
        ['task', 'x'],
      ],
    ],
    ['a quoted comma', 'a,"b,c",d', [['a', 'b,c', 'd']]],
    ['a doubled quote', '"say ""hi""",x', [['say "hi"', 'x']]],
    [
      'a quoted line break of either kind',
      '"one\r\ntwo\nthree",x\r\nnext',
      [['one\r\ntwo\nthree', 'x'], ['next']],
    ],
    ['a quote in mid-field opening quoting', 'ab"c,d"e,f', [['abc,de', 'f']]],
    ['text after a closing quote continuing the field', '"ab"cd,e', [['abcd', 'e']]],
    [
      'empty cells kept',
      'a,,c\n,,x',
      [
        ['a', '', 'c'],
        ['', '', 'x'],
      ],
    ],
    ['a last row without a line end', 'a\nb,', [['a'], ['b', '']]],
    ['an unclosed quote reading to the end', 'a,"b\nc', [['a', 'b\nc']]],
  ])('reads %s', (_case, text, rows) => {
    expect(parseCsvRows(text)).toEqual(rows);
  });

  it('drops rows whose cells are all blank, wherever they stand', () => {
    const text = '\n , \nTYPE,CONTENT\r\n\r\n,\ntask,one\n"  ",""\ntask,two\n\n';
    expect(parseCsvRows(text)).toEqual([
      ['TYPE', 'CONTENT'],
      ['task', 'one'],
      ['task', 'two'],
    ]);
  });

  it('reads nothing from an empty text or a lone mark', () => {
    expect(parseCsvRows('')).toEqual([]);
    expect(parseCsvRows('\uFEFF')).toEqual([]);
    expect(parseCsvRows('"')).toEqual([]);
  });
});
