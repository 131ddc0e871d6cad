import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { CONTENT_SIZES, contentSizeTable, type ContentSize } from './tokens';

const css = readFileSync(join(__dirname, '..', '..', 'assets', 'styles', 'tokens.css'), 'utf8');
const narrowAt = css.indexOf('@media (max-width: 767px)');
const wide = css.slice(0, narrowAt);
const narrow = css.slice(narrowAt);

/** The four content sizes a block of the stylesheet sets, in px. */
function sizesIn(text: string, selector: string): number[] {
  const start = text.indexOf(`${selector} {`);
  expect(start, selector).toBeGreaterThanOrEqual(0);
  const block = text.slice(start, text.indexOf('}', start));
  return ['--content-font', '--content-font-meta', '--content-font-footnote', '--content-font-title'].map(
    (name) => Number(new RegExp(`${name}:\\s*(?:calc\\()?(\\d+)px`).exec(block)?.[1]),
  );
}

const selectorOf = (size: ContentSize) =>
  size === 'standard' ? ':root' : `:root[data-content-size='${size}']`;

describe('the stylesheet content sizes', () => {
  it.each(
    CONTENT_SIZES.flatMap((size) => (['wide', 'narrow'] as const).map((width) => [size, width] as const)),
  )('%s in a %s window match the table', (size, width) => {
    const expected = contentSizeTable[width][size];
    const text = width === 'wide' ? wide : narrow;
    expect(sizesIn(text, selectorOf(size))).toEqual([
      expected.content,
      expected.meta,
      expected.footnote,
      expected.title,
    ]);
  });

  it('multiplies every narrow size by the system text scale', () => {
    const narrowSizes = narrow.match(/--content-font[a-z-]*:[^;]*;/g) ?? [];
    expect(narrowSizes).toHaveLength(12);
    for (const declaration of narrowSizes) expect(declaration).toContain('* var(--system-text-scale)');
  });
});
