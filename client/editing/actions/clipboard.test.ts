// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { copyToClipboard } from './clipboard';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function stubCopyCommand(result: boolean | Error) {
  const seen: string[] = [];
  const execCommand = vi.fn((command: string) => {
    seen.push(`${command}:${document.querySelector('textarea')?.value ?? ''}`);
    if (result instanceof Error) throw result;
    return result;
  });
  Object.defineProperty(document, 'execCommand', { value: execCommand, configurable: true });
  return seen;
}

describe('copyToClipboard', () => {
  it('writes through the asynchronous clipboard in a secure page', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('isSecureContext', true);
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    await copyToClipboard('hello');
    expect(writeText).toHaveBeenCalledWith('hello');
  });

  it('falls back to the copy command from a text area that is removed afterwards', async () => {
    vi.stubGlobal('isSecureContext', false);
    const seen = stubCopyCommand(true);
    await copyToClipboard('fallback text');
    expect(seen).toEqual(['copy:fallback text']);
    expect(document.querySelector('textarea')).toBeNull();
  });

  it.each([
    [false, 'execCommand("copy") returned false'],
    [new Error('blocked'), 'blocked'],
  ])('fails when the command gives %s, and still removes the text area', async (result, message) => {
    vi.stubGlobal('isSecureContext', false);
    stubCopyCommand(result);
    await expect(copyToClipboard('x')).rejects.toThrow(message);
    expect(document.querySelector('textarea')).toBeNull();
  });
});
