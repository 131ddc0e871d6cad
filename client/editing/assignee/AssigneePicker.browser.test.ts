import { afterEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { defineComponent, h, type PropType } from 'vue';
import { useI18n } from '@i18n';
import type { WorkspaceMember } from '@sync';
import { contrast } from '../../shell/testing/contrast';
import { paintPage, resetPage, screenshot, THEMES } from '../testing/browserPage';
import AssigneeAvatar from './AssigneeAvatar.vue';
import AssigneePicker from './AssigneePicker.vue';

const { t } = useI18n();

afterEach(() => {
  cleanup();
  resetPage();
});

const PIXEL =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

const MEMBERS: WorkspaceMember[] = [
  {
    userId: 'u-owner',
    displayName: 'Ann-Marie Lee',
    email: 'ann@example.com',
    avatarUrl: null,
    role: 'owner',
  },
  { userId: 'u-mail', displayName: null, email: 'bob@example.com', avatarUrl: PIXEL, role: 'member' },
  { userId: 'u-bare', displayName: null, email: null, avatarUrl: null, role: 'guest' },
];

function mount(members: readonly WorkspaceMember[], value: string | null) {
  const onSelect = vi.fn();
  const Host = defineComponent({
    props: { members: { type: Array as PropType<readonly WorkspaceMember[]>, required: true } },
    setup(props) {
      return () =>
        h('div', { style: 'padding: 40px 40px 40px 400px' }, [
          h(
            AssigneePicker,
            { members: props.members, value, onSelect },
            { default: () => h('button', { type: 'button' }, 'Assignee') },
          ),
        ]);
    },
  });
  render(Host, { props: { members } });
  return { trigger: screen.getByRole('button', { name: 'Assignee' }), onSelect };
}

async function openMenu(trigger: HTMLElement) {
  await userEvent.click(trigger);
  return screen.findByRole('menu');
}

/** What assistive technology reads of an element: its text without the parts hidden from it. */
function spokenText(element: Element): string {
  const copy = element.cloneNode(true) as Element;
  copy.querySelectorAll('[aria-hidden="true"]').forEach((hidden) => hidden.remove());
  return copy.textContent?.trim() ?? '';
}

/** The rows' spoken names, in order: the avatar's initials are hidden from assistive technology. */
const rowNames = (menu: HTMLElement) =>
  within(menu)
    .getAllByRole('menuitem')
    .map((row) => spokenText(row));

/** The rows that carry the check mark of the current choice. */
const markedRows = (menu: HTMLElement) =>
  within(menu)
    .getAllByRole('menuitem')
    .filter((row) => row.querySelector('.mi-right'))
    .map((row) => spokenText(row));

describe('AssigneePicker', () => {
  it('lists no assignee, then every member in the given order, labelled by name, e-mail or id', async () => {
    await paintPage('light');
    const { trigger } = mount(MEMBERS, 'u-mail');
    const menu = await openMenu(trigger);
    expect(rowNames(menu)).toEqual([t('shared.unassigned'), 'Ann-Marie Lee', 'bob@example.com', 'u-bare']);
    expect(markedRows(menu)).toEqual(['bob@example.com']);
  });

  it.each([
    ['no value', null, [t('shared.unassigned')]],
    ['an empty value', '', [t('shared.unassigned')]],
    ['a value no member has', 'u-gone', []],
    ['a member', 'u-bare', ['u-bare']],
  ])('marks the current choice for %s', async (_case, value, marked) => {
    await paintPage('light');
    const { trigger } = mount(MEMBERS, value);
    expect(markedRows(await openMenu(trigger))).toEqual(marked);
  });

  it('shows only the no-assignee row for an empty member list', async () => {
    await paintPage('light');
    const { trigger } = mount([], 'u-owner');
    expect(rowNames(await openMenu(trigger))).toEqual([t('shared.unassigned')]);
  });

  it('reports a click on a member, and on the marked row again, then returns the focus to the trigger', async () => {
    await paintPage('light');
    const { trigger, onSelect } = mount(MEMBERS, 'u-owner');
    let menu = await openMenu(trigger);
    await userEvent.click(within(menu).getByRole('menuitem', { name: 'u-bare' }));
    expect(onSelect).toHaveBeenLastCalledWith('u-bare');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger));
    menu = await openMenu(trigger);
    await userEvent.click(within(menu).getByRole('menuitem', { name: 'Ann-Marie Lee' }));
    expect(onSelect).toHaveBeenLastCalledWith('u-owner');
    expect(onSelect).toHaveBeenCalledTimes(2);
  });

  it('is worked by keyboard alone: open, move, choose no assignee, focus back on the trigger', async () => {
    await paintPage('light');
    const { trigger, onSelect } = mount(MEMBERS, 'u-mail');
    trigger.focus();
    await userEvent.keyboard('{Enter}');
    const menu = await screen.findByRole('menu');
    await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true));
    await userEvent.keyboard('{End}');
    await waitFor(() => expect(spokenText(document.activeElement!)).toBe('u-bare'));
    await userEvent.keyboard('{Home}{Enter}');
    expect(onSelect).toHaveBeenCalledWith(null);
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it.each(THEMES)(
    'aligns the menu to the end of its trigger, avatars beside labels that start in one column (%s)',
    async (theme) => {
      await paintPage(theme);
      const { trigger } = mount(MEMBERS, 'u-owner');
      const menu = await openMenu(trigger);
      // The menu opens with a short zoom: measure once it has settled.
      await Promise.all(menu.getAnimations().map((animation) => animation.finished));
      await waitFor(() =>
        expect(
          Math.abs(menu.getBoundingClientRect().right - trigger.getBoundingClientRect().right),
        ).toBeLessThan(1),
      );
      const starts = within(menu)
        .getAllByRole('menuitem')
        .map((row) => row.querySelector('.truncate')!.getBoundingClientRect().left);
      expect(new Set(starts).size).toBe(1);
      for (const row of within(menu).getAllByRole('menuitem').slice(1)) {
        const avatar = row.querySelector<HTMLElement>('img, span[aria-hidden="true"]')!;
        const label = row.querySelector<HTMLElement>('.truncate')!;
        const a = avatar.getBoundingClientRect();
        const l = label.getBoundingClientRect();
        expect([a.width, a.height]).toEqual([18, 18]);
        expect(a.right).toBeLessThanOrEqual(l.left);
        expect(Math.abs(a.top + a.height / 2 - (l.top + l.height / 2))).toBeLessThan(2);
      }
      await screenshot(`assignee-picker-${theme}`);
    },
  );
});

describe('AssigneeAvatar', () => {
  it('draws initials on the colour of the seed, named by its tooltip and hidden from assistive technology', async () => {
    await paintPage('light');
    render(AssigneeAvatar, { props: { name: 'mary_jo', seed: 'a' } });
    const circle = screen.getByTitle('mary_jo');
    expect(circle.textContent).toBe('MJ');
    expect(circle.getAttribute('aria-hidden')).toBe('true');
    const style = getComputedStyle(circle);
    expect([circle.getBoundingClientRect().width, circle.getBoundingClientRect().height]).toEqual([20, 20]);
    expect(style.fontSize).toBe('8px');
    expect(style.borderRadius).not.toBe('0px');
    const same = render(AssigneeAvatar, { props: { name: 'Someone else', seed: 'a', size: 22 } });
    const other = within(same.container as HTMLElement).getByTitle('Someone else');
    expect(getComputedStyle(other).color).toBe(style.color);
    expect(getComputedStyle(other).fontSize).toBe('9px');
  });

  it.each(THEMES)('draws initials that read against their circle for every seed (%s)', async (theme) => {
    await paintPage(theme);
    const seeds = [
      'a',
      'ab',
      '?',
      'u-owner',
      'u-mail',
      'zoe',
      'ann',
      'bob',
      'me',
      '7f3c9e',
      'user-42',
      'Ωμέγα',
    ];
    for (const seed of seeds) render(AssigneeAvatar, { props: { name: `Person ${seed}`, seed } });
    const ratios = seeds.map((seed) => {
      const style = getComputedStyle(screen.getByTitle(`Person ${seed}`));
      return { seed, ratio: contrast(style.color, style.backgroundColor) };
    });
    expect(ratios.filter(({ ratio }) => ratio < 4.5)).toEqual([]);
    await page.screenshot({ path: `../../../build/screens/w2fix/avatars-${theme}.png` });
  });

  it('draws the image cropped into the circle, with an empty alternative text', async () => {
    await paintPage('light');
    render(AssigneeAvatar, { props: { name: 'Bob', src: PIXEL, size: 24 } });
    const image = screen.getByTitle('Bob');
    expect(image.tagName).toBe('IMG');
    expect(image.getAttribute('alt')).toBe('');
    expect(getComputedStyle(image).objectFit).toBe('cover');
    expect(image.getBoundingClientRect().width).toBe(24);
  });
});
