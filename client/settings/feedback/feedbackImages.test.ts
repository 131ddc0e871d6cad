import { describe, expect, it } from 'vitest';
import { createMemoryStorage } from '@core/testing';
import {
  canSendFeedback,
  chooseImages,
  FEEDBACK_EMAIL_KEY,
  initialFeedbackEmail,
  rememberFeedbackEmail,
} from './feedbackImages';

const file = (name: string, type: string, size = 1000) => new File([new Uint8Array(size)], name, { type });
const png = (name: string, size?: number) => file(name, 'image/png', size);

describe('chooseImages', () => {
  it('attaches at most three and says so', () => {
    const result = chooseImages(
      [],
      ['a', 'b', 'c', 'd', 'e'].map((name) => png(`${name}.png`)),
    );
    expect(result.added.map((added) => added.name)).toEqual(['a.png', 'b.png', 'c.png']);
    expect(result.error).toEqual({ key: 'feedback.attachLimit', max: 3 });
  });

  it('skips a file of another type and keeps the images', () => {
    const result = chooseImages(
      [],
      [png('a.png'), file('doc.pdf', 'application/pdf'), file('b.jpg', 'image/jpeg')],
    );
    expect(result.added.map((added) => added.name)).toEqual(['a.png', 'b.jpg']);
    expect(result.error).toEqual({ key: 'feedback.attachType' });
  });

  it('refuses an image over 10 MiB', () => {
    const result = chooseImages([], [png('big.png', 12_000_000)]);
    expect(result).toEqual({ added: [], error: { key: 'feedback.attachSize' } });
  });

  it('attaches the same screenshot once, without an error', () => {
    const shot = png('shot.png');
    expect(chooseImages([shot], [png('shot.png')])).toEqual({ added: [], error: null });
    expect(chooseImages([], [shot, png('shot.png')]).added).toHaveLength(1);
  });

  it('shows the last error of the call', () => {
    const result = chooseImages([], [png('big.png', 12_000_000), file('x.txt', 'text/plain')]);
    expect(result.error).toEqual({ key: 'feedback.attachType' });
  });
});

describe('canSendFeedback', () => {
  it.each([
    ['ab', 0, false, false],
    [' abc ', 0, false, true],
    ['', 1, false, true],
    ['hello', 0, true, false],
  ])('%j with %i images (sending %s): %s', (message, images, sending, can) => {
    expect(canSendFeedback(message, images, sending)).toBe(can);
  });
});

describe('the remembered reply address', () => {
  it('prefers a stored one, even empty, over the account address', () => {
    const storage = createMemoryStorage();
    expect(initialFeedbackEmail(() => storage, 'me@x.example')).toBe('me@x.example');
    rememberFeedbackEmail(() => storage, '');
    expect(storage.getItem(FEEDBACK_EMAIL_KEY)).toBe('');
    expect(initialFeedbackEmail(() => storage, 'me@x.example')).toBe('');
  });

  it('falls back to the account address when storage throws', () => {
    const broken = () => {
      throw new Error('denied');
    };
    expect(initialFeedbackEmail(broken, 'me@x.example')).toBe('me@x.example');
    expect(() => rememberFeedbackEmail(broken, 'a@b.example')).not.toThrow();
  });
});
