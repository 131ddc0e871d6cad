/** The shared store of the live assets (project and area icons) of the installed engine. */

import { defineStore } from 'pinia';
import { computed } from 'vue';
import { getEngine } from '../engine/engine';
import type { Asset } from '../model/records';
import { type NewIcon, removeIcon, setIcon } from '../ops/rows';
import { repositorySource, useTableState } from './tableState';

/** Owner id to its first icon in list order. */
function firstIcons(assets: readonly Asset[], owner: (asset: Asset) => string | null): Map<string, Asset> {
  const icons = new Map<string, Asset>();
  for (const asset of assets) {
    const id = owner(asset);
    if (asset.kind === 'icon' && typeof id === 'string' && !icons.has(id)) icons.set(id, asset);
  }
  return icons;
}

export const useAssetsStore = defineStore('assets', () => {
  const engine = getEngine();
  const { rows: assets, reload } = useTableState(engine, repositorySource(engine.ctx.assets));

  const projectIcons = computed(() => firstIcons(assets.value, (asset) => asset.projectId));
  const areaIcons = computed(() => firstIcons(assets.value, (asset) => asset.areaId));
  const iconForProject = computed(
    () =>
      (projectId: string): Asset | undefined =>
        projectIcons.value.get(projectId),
  );
  const iconForArea = computed(
    () =>
      (areaId: string): Asset | undefined =>
        areaIcons.value.get(areaId),
  );

  return {
    assets,
    reload,
    iconForProject,
    iconForArea,
    setIcon: (input: NewIcon) => setIcon(engine, input),
    removeIcon: (id: string) => removeIcon(engine, id),
  };
});
