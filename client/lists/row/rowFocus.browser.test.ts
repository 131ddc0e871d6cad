import { afterEach, describe, expect, it } from 'vitest';
import { handOverFocus } from './rowFocus';

afterEach(() => {
  document.body.replaceChildren();
});

/** A list of focusable rows and a field beside it, as the page draws them. */
function arrange(ids: string[]) {
  const list = document.createElement('div');
  list.setAttribute('data-list', '');
  for (const id of ids) {
    const row = document.createElement('div');
    row.className = 'row';
    row.tabIndex = 0;
    row.dataset.id = id;
    list.append(row);
  }
  const field = document.createElement('input');
  document.body.append(list, field);
  const row = (id: string) => list.querySelector<HTMLElement>(`[data-id="${id}"]`)!;
  return { row, field };
}

const nextFrame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

describe('handOverFocus', () => {
  it.each([
    ['the next row takes it', 'b', 'c'],
    ['the previous row takes it after the last row', 'c', 'b'],
  ])('a focused row leaves: %s', async (_name, leaving, taking) => {
    const { row } = arrange(['a', 'b', 'c']);
    const taker = row(taking);
    row(leaving).focus();
    handOverFocus(row(leaving));
    row(leaving).remove();
    await nextFrame();
    expect(document.activeElement).toBe(taker);
  });

  it('leaves the focus where it went before the next frame', async () => {
    const { row, field } = arrange(['a', 'b', 'c']);
    row('b').focus();
    handOverFocus(row('b'));
    row('b').remove();
    field.focus();
    await nextFrame();
    expect(document.activeElement).toBe(field);
  });

  it('hands over nothing for a row that did not have the focus', async () => {
    const { row, field } = arrange(['a', 'b']);
    field.focus();
    handOverFocus(row('a'));
    row('a').remove();
    field.blur();
    await nextFrame();
    expect(document.activeElement).toBe(document.body);
  });
});
