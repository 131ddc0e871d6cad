// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { answerMoveConfirm, askMoveConfirm } from '@sync';
import { useI18n } from '@i18n';
import ConfirmHost from './ConfirmHost.vue';

const { t } = useI18n();

afterEach(() => {
  answerMoveConfirm(false);
  cleanup();
});

const ask = () =>
  askMoveConfirm({ title: 'Move to Team?', description: 'Everyone sees it.', confirmLabel: 'Move' });

describe('ConfirmHost', () => {
  it('answers true exactly once on confirm', async () => {
    render(ConfirmHost);
    const answers: boolean[] = [];
    void ask().then((answer) => answers.push(answer));
    await fireEvent.click(await screen.findByRole('button', { name: 'Move' }));
    await waitFor(() => expect(answers).toEqual([true]));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(answers).toEqual([true]);
  });

  it.each([
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: t('common.cancel') }))],
    ['Escape', () => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' })],
  ])('answers false on %s', async (_name, act) => {
    render(ConfirmHost);
    const answer = ask();
    const dialog = await screen.findByRole('alertdialog', { name: 'Move to Team?' });
    expect(dialog).toBeTruthy();
    await act();
    await expect(answer).resolves.toBe(false);
  });
});
