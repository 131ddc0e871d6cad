/**
 * Setting and removing the picture icon of a project or an area: the bytes are staged on this
 * device (pinned until uploaded), the asset row is written, and the upload starts in the background.
 */
import {
  fileChecksum,
  engineOf,
  useAssetService,
  useAssetsStore,
  type Asset,
  type IconOwner,
  type NewIcon,
} from '@core';

export interface ContainerIconDependencies {
  nextId(): string;
  stageLocal(id: string, bytes: Blob): Promise<void>;
  upload(asset: Asset): Promise<unknown>;
  setIcon(input: NewIcon): Promise<Asset>;
  removeIcon(id: string): Promise<unknown>;
  iconOf(owner: IconOwner): Asset | undefined;
}

export interface ContainerIconActions {
  setIcon(
    owner: IconOwner,
    bytes: Blob,
    mime: string,
    size: { width: number; height: number },
  ): Promise<void>;
  clearIcon(owner: IconOwner): Promise<void>;
}

function pageDependencies(): ContainerIconDependencies {
  const assets = useAssetsStore();
  const service = useAssetService();
  return {
    nextId: () => engineOf(null).ctx.ids.next(),
    stageLocal: (id, bytes) => service.stageLocal(id, bytes),
    upload: (asset) => service.upload(asset),
    setIcon: (input) => assets.setIcon(input),
    removeIcon: (id) => assets.removeIcon(id),
    iconOf: (owner) =>
      'projectId' in owner
        ? owner.projectId
          ? assets.iconForProject(owner.projectId)
          : undefined
        : owner.areaId
          ? assets.iconForArea(owner.areaId)
          : undefined,
  };
}

export function useContainerIconActions(dependencies?: ContainerIconDependencies): ContainerIconActions {
  const deps = dependencies ?? pageDependencies();
  return {
    async setIcon(owner, bytes, mime, { width, height }) {
      const id = deps.nextId();
      const checksum = await fileChecksum(bytes);
      await deps.stageLocal(id, bytes);
      const asset = await deps.setIcon({ owner, id, mime, size: bytes.size, checksum, width, height });
      // The upload runs on; a failure leaves the asset local, to be sent again at the next start.
      void deps.upload(asset).catch(() => {});
    },
    async clearIcon(owner) {
      const icon = deps.iconOf(owner);
      if (icon) await deps.removeIcon(icon.id);
    },
  };
}
