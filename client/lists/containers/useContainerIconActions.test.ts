import { describe, expect, it, vi } from 'vitest';
import { fileChecksum, type Asset } from '@core';
import { makeAsset } from '@core/testing';
import { useContainerIconActions, type ContainerIconDependencies } from './useContainerIconActions';

function fakes(options: { upload?: () => Promise<unknown>; icon?: Asset } = {}) {
  const calls: string[] = [];
  let uploadStarted: () => void = () => {};
  const started = new Promise<void>((resolve) => (uploadStarted = resolve));
  const deps: ContainerIconDependencies = {
    nextId: () => 'new-icon',
    stageLocal: vi.fn(async (id: string) => void calls.push(`stage ${id}`)),
    setIcon: vi.fn(async (input) => {
      calls.push(`store ${input.id}`);
      return makeAsset('new-icon', { kind: 'icon', ...input });
    }),
    upload: vi.fn((asset: Asset) => {
      calls.push(`upload ${asset.id}`);
      uploadStarted();
      return options.upload?.() ?? new Promise(() => {});
    }),
    removeIcon: vi.fn(async (id: string) => void calls.push(`remove ${id}`)),
    iconOf: () => options.icon,
  };
  return { deps, calls, started };
}

const bytes = () => new Blob([new Uint8Array([1, 2, 3, 4])], { type: 'image/webp' });

describe('the icon actions', () => {
  it('stages the bytes, writes the asset, then starts the upload without waiting for it', async () => {
    const { deps, calls } = fakes();
    const actions = useContainerIconActions(deps);
    const blob = bytes();
    await actions.setIcon({ projectId: 'p' }, blob, 'image/webp', { width: 512, height: 512 });
    expect(calls).toEqual(['stage new-icon', 'store new-icon', 'upload new-icon']);
    expect(deps.stageLocal).toHaveBeenCalledWith('new-icon', blob);
    expect(deps.setIcon).toHaveBeenCalledWith({
      owner: { projectId: 'p' },
      id: 'new-icon',
      mime: 'image/webp',
      size: 4,
      checksum: await fileChecksum(blob),
      width: 512,
      height: 512,
    });
  });

  it('leaves the icon set when the upload fails', async () => {
    const { deps, calls, started } = fakes({ upload: () => Promise.reject(new Error('offline')) });
    await expect(
      useContainerIconActions(deps).setIcon({ areaId: 'a' }, bytes(), 'image/png', {
        width: 512,
        height: 512,
      }),
    ).resolves.toBeUndefined();
    await started;
    expect(calls).not.toContain('remove new-icon');
    expect(deps.setIcon).toHaveBeenCalledOnce();
  });

  it('clears the owner’s icon, and does nothing without one', async () => {
    const withIcon = fakes({ icon: makeAsset('old', { kind: 'icon', projectId: 'p' }) });
    await useContainerIconActions(withIcon.deps).clearIcon({ projectId: 'p' });
    expect(withIcon.calls).toEqual(['remove old']);
    const without = fakes();
    await useContainerIconActions(without.deps).clearIcon({ projectId: 'p' });
    expect(without.calls).toEqual([]);
  });
});
