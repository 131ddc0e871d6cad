import type { AppEngine, AttachmentService, ItemWriter } from '@core';
import { describe, expect, it, vi } from 'vitest';
import { resolveQuickAddTarget, type QuickAddTargetSources } from './quickAddTarget';

function fakeTarget(name: string): { engine: AppEngine; writer: ItemWriter; attachments: AttachmentService } {
  return {
    engine: { name } as unknown as AppEngine,
    writer: { name } as unknown as ItemWriter,
    attachments: { name } as unknown as AttachmentService,
  };
}

function sources(writable: string[]): QuickAddTargetSources & { shared: ReturnType<typeof vi.fn> } {
  return {
    writableScopeIds: () => writable,
    own: () => fakeTarget('own'),
    shared: vi.fn((scopeId: string) => fakeTarget(scopeId)),
  };
}

describe('resolveQuickAddTarget', () => {
  it('writes to the own database without a shared workspace', () => {
    const from = sources([]);
    expect(resolveQuickAddTarget(null, from)).toEqual({ ...fakeTarget('own'), scopeId: null });
    expect(from.shared).not.toHaveBeenCalled();
  });

  it('writes to a workspace the user may write to', () => {
    expect(resolveQuickAddTarget('ws-team', sources(['ws-other', 'ws-team']))).toEqual({
      ...fakeTarget('ws-team'),
      scopeId: 'ws-team',
    });
  });

  it.each<[string, string[]]>([
    ['a guest workspace', ['ws-other']],
    ['no writable workspace at all', []],
  ])('refuses %s before opening its database', (_name, writable) => {
    const from = sources(writable);
    expect(() => resolveQuickAddTarget('ws-guest', from)).toThrow(
      'Quick Add destination is not writable: ws-guest',
    );
    expect(from.shared).not.toHaveBeenCalled();
  });
});
