import { describe, expect, it } from 'vitest';
import { backupErrorText, backupFileName, backupKindOf, exportSlug } from './backupFiles';

describe('backup files', () => {
  it.each([
    ['Team / Q3 plans!', 'ws-1', 'team-q3-plans'],
    ['Проект «Дача»', 'ws-1', 'проект-дача'],
    ['!!! ???', 'ws-7', 'ws-7'],
    ['a'.repeat(39) + ' tail', 'ws-1', 'a'.repeat(39) + '-'],
  ])('makes the slug of %j', (name, id, slug) => {
    expect(exportSlug(name, id)).toBe(slug);
  });

  it('names the file by the UTC day the export starts, also just after midnight east of UTC', () => {
    const halfPastMidnightInBerlin = new Date('2026-06-01T00:30:00+02:00');
    expect(backupFileName(halfPastMidnightInBerlin)).toBe('quoma-backup-2026-05-31.quomabackup');
    expect(backupFileName(halfPastMidnightInBerlin, 'team-q3-plans')).toBe(
      'quoma-team-q3-plans-backup-2026-05-31.quomabackup',
    );
  });

  it('reads a file as an archive only when it begins with P and K', () => {
    expect(backupKindOf(new Uint8Array([0x50, 0x4b, 3, 4]))).toBe('archive');
    expect(backupKindOf(new TextEncoder().encode('{"v'))).toBe('json');
    expect(backupKindOf(new Uint8Array([0x50]))).toBe('json');
  });

  it.each<[unknown, string]>([
    [new Error('Backup: a file is unavailable; connect to sync and retry'), 'usability.backupOffline'],
    [new Error('Backup: archive exceeds the 512 MiB safety limit'), 'usability.backupTooLarge'],
    [new Error('Backup: archive is too large or incomplete'), 'usability.backupTooLarge'],
    [new Error('Backup file is too large'), 'usability.backupTooLarge'],
    [new Error('Backup: manifest checksum mismatch'), 'usability.backupFailed'],
    [new Error('backup: invalid or duplicate record'), 'usability.backupFailed'],
    ['backup-writer-unavailable', 'usability.backupFailed'],
    [new Error('backup-writer-unavailable'), 'usability.backupFailed'],
    [new Error('Too Large'), 'usability.backupFailed'],
    [undefined, 'usability.backupFailed'],
  ])('shows %s as %s', (failure, key) => {
    expect(backupErrorText(failure)).toBe(key);
  });
});
