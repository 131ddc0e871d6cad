import { afterEach, describe, expect, it } from 'vitest';
import { answerMoveConfirm, askMoveConfirm, pendingMoveConfirm } from './moveConfirm';

const request = (title: string) => ({ title, description: 'd', confirmLabel: 'Move' });

afterEach(() => answerMoveConfirm(false));

describe('the move confirmation', () => {
  it.each([true, false])('answers the waiting move with %s and clears it', async (answer) => {
    const asked = askMoveConfirm(request('one'));
    expect(pendingMoveConfirm.value?.title).toBe('one');
    answerMoveConfirm(answer);
    await expect(asked).resolves.toBe(answer);
    expect(pendingMoveConfirm.value).toBeNull();
  });

  it('a new question answers the open one with false and shows the newest', async () => {
    const older = askMoveConfirm(request('older'));
    const newer = askMoveConfirm(request('newer'));
    await expect(older).resolves.toBe(false);
    expect(pendingMoveConfirm.value?.title).toBe('newer');
    answerMoveConfirm(true);
    await expect(newer).resolves.toBe(true);
  });

  it('an answer with nothing open does nothing', () => {
    expect(() => answerMoveConfirm(true)).not.toThrow();
    expect(pendingMoveConfirm.value).toBeNull();
  });
});
