// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/vue';
import { h } from 'vue';
import { PhTray } from '@phosphor-icons/vue';
import PageHeader from './PageHeader.vue';
import EmptyState from './EmptyState.vue';

afterEach(cleanup);

describe('PageHeader', () => {
  it('shows the title as the page heading, marked for the phone top bar, without a lead cell when no icon', () => {
    const { container } = render(PageHeader, { props: { title: 'Inbox', subtitle: '3 open' } });
    const heading = screen.getByRole('heading', { level: 1, name: 'Inbox' });
    expect(heading.classList.contains('page-title')).toBe(true);
    expect(heading.hasAttribute('data-mobile-large-title')).toBe(true);
    expect(screen.getByText('3 open')).toBeTruthy();
    expect(container.querySelector('.page-lead')).toBeNull();
    expect(container.querySelector('header')!.classList.contains('page-head')).toBe(true);
  });

  it('draws the icon in the lead cell and the actions at the end', () => {
    const { container } = render(PageHeader, {
      props: { title: 'Inbox', icon: PhTray, color: 'red' },
      slots: { actions: () => h('button', { type: 'button' }, 'Sort') },
    });
    const lead = container.querySelector('.page-lead')!;
    expect(lead.querySelector('svg')).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Sort' })).toBeTruthy();
    expect(screen.queryByText('3 open')).toBeNull();
  });
});

describe('EmptyState', () => {
  it('hides the icon from assistive technology and shows title and sub line', () => {
    const { container } = render(EmptyState, {
      props: { icon: PhTray, title: 'Nothing here', sub: 'All done' },
    });
    expect(screen.getByRole('heading', { level: 2, name: 'Nothing here' })).toBeTruthy();
    expect(screen.getByText('All done')).toBeTruthy();
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    expect(screen.queryByRole('img')).toBeNull();
  });

  it('with an action label and a slot shows only the button, which emits action', async () => {
    const { emitted } = render(EmptyState, {
      props: { icon: PhTray, title: 'Nothing here', actionLabel: 'New task' },
      slots: { default: () => h('a', { href: '/x' }, 'Slot link') },
    });
    const button = screen.getByRole('button', { name: 'New task' });
    expect(button.getAttribute('data-testid')).toBe('empty-action');
    expect(screen.queryByText('Slot link')).toBeNull();
    await fireEvent.click(button);
    expect(emitted().action).toHaveLength(1);
  });

  it('without an action label shows the slot in the button place', () => {
    render(EmptyState, {
      props: { icon: PhTray, title: 'Nothing here' },
      slots: { default: () => h('a', { href: '/x' }, 'Slot link') },
    });
    expect(screen.getByRole('link', { name: 'Slot link' })).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });
});
