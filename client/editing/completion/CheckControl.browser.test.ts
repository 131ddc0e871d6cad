import { afterEach, describe, expect, it, vi } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { defineComponent, h, nextTick, ref } from 'vue';
import { useI18n } from '@i18n';
import { paintPage, resetPage, screenshot, THEMES } from '../testing/browserPage';
import CheckControl from './CheckControl.vue';

const { t } = useI18n();

afterEach(async () => {
  cleanup();
  resetPage();
  await commands.emulateReducedMotion(false);
});

const boxOf = (button: HTMLElement) => button.querySelector<HTMLElement>('.check-control__box')!;
/** The scripted pop, not the colour transitions. */
const pops = (element: Element) =>
  element.getAnimations().filter((animation) => !(animation instanceof CSSTransition));

describe('CheckControl', () => {
  it.each([
    [false, 'Water the plants', t('a11y.completeItem', { title: 'Water the plants' })],
    [true, 'Water the plants', t('a11y.reopenItem', { title: 'Water the plants' })],
    [false, undefined, t('focus.done')],
  ])('done %s with title %s is named %s', async (done, title, name) => {
    await paintPage('light');
    render(CheckControl, { props: { done, title } });
    const button = screen.getByRole('button', { name });
    expect(button.getAttribute('aria-pressed')).toBe(String(done));
  });

  it('reports a click without passing it to the row around it', async () => {
    await paintPage('light');
    const onRowClick = vi.fn();
    const onToggle = vi.fn();
    render(
      defineComponent({
        setup: () => () => h('div', { onClick: onRowClick }, [h(CheckControl, { onToggle })]),
      }),
    );
    await userEvent.click(screen.getByRole('button'));
    expect(onToggle).toHaveBeenCalledTimes(1);
    expect(onRowClick).not.toHaveBeenCalled();
  });

  function toggling(initial: boolean) {
    const done = ref(initial);
    render(defineComponent({ setup: () => () => h(CheckControl, { done: done.value, title: 'A' }) }));
    return done;
  }

  it('pops only when it turns done, not when shown done or reopened', async () => {
    await paintPage('light');
    const done = toggling(false);
    const button = screen.getByRole('button');
    expect(pops(boxOf(button))).toHaveLength(0);
    done.value = true;
    await vi.waitFor(() => expect(pops(boxOf(button))).toHaveLength(1));
    expect(pops(button.querySelector('path')!)).toHaveLength(1);
    await Promise.all(pops(boxOf(button)).map((animation) => animation.finished));
    done.value = false;
    await new Promise(requestAnimationFrame);
    expect(pops(boxOf(button))).toHaveLength(0);
    cleanup();
    toggling(true);
    await new Promise(requestAnimationFrame);
    expect(pops(boxOf(screen.getByRole('button')))).toHaveLength(0);
  });

  const nextFrame = () => new Promise(requestAnimationFrame);

  it('answers with the done box held at the first size of its pop, and pops from the frame after', async () => {
    await paintPage('light');
    const done = toggling(false);
    const box = boxOf(screen.getByRole('button'));
    done.value = true;
    await nextTick();
    await nextFrame();
    expect(pops(box)).toHaveLength(0);
    expect(getComputedStyle(box).transform).toBe('matrix(0.7, 0, 0, 0.7, 0, 0)');
    await vi.waitFor(() => expect(pops(box)).toHaveLength(1));
    expect(box.style.transform).toBe('');
  });

  it('reopened before its pop starts, never pops and lets go of the held size', async () => {
    await paintPage('light');
    const done = toggling(false);
    const box = boxOf(screen.getByRole('button'));
    done.value = true;
    await nextTick();
    done.value = false;
    await nextTick();
    await nextFrame();
    await nextFrame();
    expect(pops(box)).toHaveLength(0);
    expect(getComputedStyle(box).transform).toBe('none');
  });

  it('does not pop under reduced motion', async () => {
    await paintPage('light');
    await commands.emulateReducedMotion(true);
    const done = toggling(false);
    done.value = true;
    await new Promise(requestAnimationFrame);
    await new Promise(requestAnimationFrame);
    expect(pops(boxOf(screen.getByRole('button')))).toHaveLength(0);
  });

  it.each(THEMES)('draws an 18 px box in each state (%s)', async (theme) => {
    await paintPage(theme);
    render(
      defineComponent({
        setup: () => () =>
          h('div', { style: 'display: flex; gap: 16px; padding: 24px' }, [
            h(CheckControl, { title: 'Open' }),
            h(CheckControl, { title: 'Done', done: true }),
            h(CheckControl, { title: 'Idea colour', done: true, color: 'var(--accent-amber)' }),
            h(CheckControl, { title: 'Project', ring: true, progress: 0.4, color: 'var(--accent-teal)' }),
            h(CheckControl, { title: 'Project done', ring: true, done: true, color: 'var(--accent-teal)' }),
          ]),
      }),
    );
    for (const button of screen.getAllByRole('button')) {
      const box = boxOf(button).getBoundingClientRect();
      expect([Math.round(box.width), Math.round(box.height)]).toEqual([18, 18]);
    }
    await screenshot(`check-control-${theme}`);
  });
});
