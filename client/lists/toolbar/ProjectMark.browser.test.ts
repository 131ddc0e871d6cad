import '../../assets/styles/global.css';
import { afterEach, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { defineComponent, h } from 'vue';
import { setEngine, useAssetsStore, useItemsStore, useProjectsStore } from '@core';
import { makeItem, makeProject, useTestEngines } from '@core/testing';
import ProjectMark from './ProjectMark.vue';

const engines = useTestEngines();

afterEach(cleanup);

async function mountMarks() {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.projects.putMany([
    makeProject('half', { name: 'Half done' }),
    makeProject('done', { name: 'Done', completedAt: '2026-12-01T00:00:00.000Z' }),
    makeProject('pictured', { name: 'Pictured' }),
  ]);
  await engine.ctx.items.putMany([
    makeItem('a', { projectId: 'half', inbox: false }),
    makeItem('b', {
      projectId: 'half',
      inbox: false,
      completedAt: '2026-12-01T00:00:00.000Z',
      state: 'done',
    }),
  ]);
  const assets = useAssetsStore();
  await assets.setIcon({
    owner: { projectId: 'pictured' },
    mime: 'image/png',
    size: 3,
    checksum: `sha256:${'0'.repeat(64)}`,
    width: 512,
    height: 512,
  });
  await Promise.all([useItemsStore().reload(), useProjectsStore().reload(), assets.reload()]);
  const { container } = render(
    defineComponent({
      setup: () => () =>
        h('div', { style: 'display: flex; gap: 12px; padding: 20px' }, [
          h(ProjectMark, { projectId: 'half' }),
          h(ProjectMark, { projectId: 'done' }),
          h(ProjectMark, { projectId: 'pictured' }),
        ]),
    }),
    { global: { plugins: [pinia] } },
  );
  return container;
}

describe('ProjectMark', () => {
  it('draws the progress ring, the done disc, and the icon at size + 2 with quarter corners', async () => {
    await page.viewport(1280, 800);
    const container = await mountMarks();
    const rings = [...container.querySelectorAll<SVGElement>('svg.project-ring')];
    expect(rings.map((ring) => ring.dataset.shape)).toEqual(['pie', 'check']);
    expect(rings[0]!.querySelector('path')!.getAttribute('d')).toContain('8.000 12.500');
    const icon = container.querySelector<HTMLElement>('.container-icon')!;
    const box = icon.getBoundingClientRect();
    expect([box.width, box.height]).toEqual([18, 18]);
    expect(getComputedStyle(icon).borderRadius).toBe('5px');
    expect(icon.querySelector('svg')!.getAttribute('width')).toBe('13');
  });
});
