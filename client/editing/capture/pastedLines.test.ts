import { describe, expect, it } from 'vitest';
import { splitPastedLines } from './pastedLines';

describe('splitPastedLines', () => {
  it.each<[string, string, string[]]>([
    [
      'list marks, check boxes, CR LF and an empty line',
      '- [ ] Купить хлеб\r\n2) Позвонить маме\r\n\r\n* [x] Done',
      ['Купить хлеб', 'Позвонить маме', 'Done'],
    ],
    ['a lone CR is a line break', 'one\rtwo\r\nthree\nfour', ['one', 'two', 'three', 'four']],
    ['Cyrillic х in a check box', '[х] Купить\n[Х] Продать\n[X] Sell', ['Купить', 'Продать', 'Sell']],
    ['a check box without a list mark or space after it', '[]Empty\n[ ]Open', ['Empty', 'Open']],
    ['every list mark', '– a\n— b\n• c\n1. d\n123) e', ['a', 'b', 'c', 'd', 'e']],
    ['four digits are not a list mark', '2026. Год', ['2026. Год']],
    ['a number glued to the word stays', '1.Купить', ['1.Купить']],
    ['a mark glued to the word stays', '-дефис\n*звезда', ['-дефис', '*звезда']],
    [
      'sentences of two words or more part',
      'Купить хлеб. Позвонить маме.',
      ['Купить хлеб.', 'Позвонить маме.'],
    ],
    ['one-word sentences keep the line whole', 'Привет. Да.', ['Привет. Да.']],
    [
      'a sentence after a lower-case letter does not part',
      'Купить хлеб. позвонить маме',
      ['Купить хлеб. позвонить маме'],
    ],
    ['blank lines and lone marks go', '  \n-  \n[ ]\n\t', []],
    ['inner whitespace stays', '  a  b  ', ['a  b']],
  ])('%s', (_name, text, expected) => {
    expect(splitPastedLines(text)).toEqual(expected);
  });
});
