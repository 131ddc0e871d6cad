// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/vue';
import { PhFlag, PhPaperclip } from '@phosphor-icons/vue';
import ItemDetailRow from './ItemDetailRow.vue';
import ItemSupportHeader from './ItemSupportHeader.vue';

afterEach(cleanup);

describe('ItemDetailRow', () => {
  it('is a button by default and takes the host’s listeners on its root', async () => {
    const onClick = vi.fn();
    render(ItemDetailRow, { props: { icon: PhFlag, label: 'Priority', value: 'High' }, attrs: { onClick } });
    const row = screen.getByRole('button', { name: /Priority/ });
    expect([row.getAttribute('type'), row.dataset.as, row.classList.contains('detail-row')]).toEqual([
      'button',
      'button',
      true,
    ]);
    await fireEvent.click(row);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(row.querySelector('.detail-row__value')!.textContent).toBe('High');
  });

  it('shows no value element for an empty value and draws a placeholder muted', async () => {
    const { container, rerender } = render(ItemDetailRow, { props: { icon: PhFlag, label: 'Priority' } });
    expect(container.querySelector('.detail-row__value')).toBeNull();
    expect(container.querySelector('.detail-row__label.has-value')).toBeNull();
    await rerender({ icon: PhFlag, label: 'Priority', value: 'None', empty: true });
    expect(container.querySelector('.detail-row__value.is-empty')?.textContent).toBe('None');
  });

  it.each([
    ['menu', true],
    ['chevron', true],
    ['add', true],
    ['none', false],
    ['toString', false],
  ])('with end %s shows an end mark: %s', (end, shown) => {
    const { container } = render(ItemDetailRow, { props: { icon: PhFlag, label: 'Repeat', end } });
    expect(Boolean(container.querySelector('.detail-row__end'))).toBe(shown);
  });

  it('renders as the element it is given, stacked on two lines', () => {
    const { container } = render(ItemDetailRow, {
      props: { icon: PhFlag, label: 'Repeat', value: 'Every week', stack: true, as: 'summary' },
    });
    const row = container.querySelector('.detail-row')!;
    expect([row.tagName, row.getAttribute('type'), row.getAttribute('data-as')]).toEqual([
      'SUMMARY',
      null,
      'summary',
    ]);
    expect(row.querySelector('.detail-row__stack .detail-row__value')!.textContent).toBe('Every week');
  });
});

describe('ItemSupportHeader', () => {
  it('shows the action button named by its label and reports it', async () => {
    const { emitted } = render(ItemSupportHeader, {
      props: {
        title: 'Attachments',
        icon: PhPaperclip,
        iconColor: 'var(--accent-indigo)',
        actionLabel: 'Add file',
        actionText: 'Add',
      },
    });
    expect(screen.getByRole('heading', { level: 3, name: 'Attachments' })).toBeTruthy();
    const button = screen.getByRole('button', { name: 'Add file' });
    expect(button.textContent).toContain('Add');
    await fireEvent.click(button);
    expect(emitted().action).toHaveLength(1);
  });

  it('shows no button without an action label, even with an action text', () => {
    render(ItemSupportHeader, { props: { title: 'Links', actionText: 'Add' } });
    expect(screen.queryByRole('button')).toBeNull();
  });
});
