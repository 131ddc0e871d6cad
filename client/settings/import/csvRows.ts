/**
 * The CSV reader of Todoist exports: always comma-separated, a double quote opening quoted text
 * wherever it stands in a field, the text after a closing quote continuing the same field, and
 * rows made only of blank cells dropped wherever they stand.
 */

const QUOTE = '"';
const COMMA = ',';
const LINE_FEED = '\n';
const CARRIAGE_RETURN = '\r';
const BYTE_ORDER_MARK = '\uFEFF';

/** The rows of a CSV text, each a list of its cells as written (not trimmed). */
export function parseCsvRows(text: string): string[][] {
  const source = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let quoted = false;

  const endField = () => {
    row.push(field);
    field = '';
  };
  const endRow = () => {
    endField();
    rows.push(row);
    row = [];
  };

  for (let i = 0; i < source.length; i += 1) {
    const char = source[i];
    if (quoted) {
      if (char !== QUOTE) field += char;
      else if (source[i + 1] === QUOTE) {
        field += QUOTE;
        i += 1;
      } else quoted = false;
    } else if (char === QUOTE) quoted = true;
    else if (char === COMMA) endField();
    else if (char === LINE_FEED) endRow();
    else if (char === CARRIAGE_RETURN) {
      if (source[i + 1] === LINE_FEED) i += 1;
      endRow();
    } else field += char;
  }
  if (field !== '' || row.length > 0) endRow();

  return rows.filter((cells) => cells.some((cell) => cell.trim() !== ''));
}
