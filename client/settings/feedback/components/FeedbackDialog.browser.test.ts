import '../../../assets/styles/global.css';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { nextTick } from 'vue';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { useSession } from '@sync';
import { FEEDBACK_EMAIL_KEY } from '../feedbackImages';
import FeedbackDialog from './FeedbackDialog.vue';

const { t } = useI18n();
const session = useSession();

beforeEach(async () => {
  localStorage.removeItem(FEEDBACK_EMAIL_KEY);
  await page.viewport(1280, 800);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  session.state.email = null;
});

async function openForm() {
  const view = render(FeedbackDialog, { props: { open: true } });
  await screen.findByRole('dialog', { name: t('feedback.title') });
  await screen.findByRole('textbox', { name: t('feedback.message') });
  return view;
}
const png = (name: string, size = 2000) => new File([new Uint8Array(size)], name, { type: 'image/png' });
const message = () => screen.getByRole('textbox', { name: t('feedback.message') }) as HTMLTextAreaElement;
const sendButton = () => screen.getByRole('button', { name: t('feedback.send') }) as HTMLButtonElement;
const drop = (files: File[]) => {
  const data = new DataTransfer();
  for (const file of files) data.items.add(file);
  message().dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  return nextTick();
};

describe('FeedbackDialog', () => {
  it('sends the kind, the trimmed message and the address, remembers the address and thanks', async () => {
    session.state.email = 'me@x.example';
    const submit = vi.spyOn(session, 'submitFeedback').mockResolvedValue(true);
    const view = await openForm();
    const email = screen.getByRole('textbox', { name: new RegExp(t('usability.email')) }) as HTMLInputElement;
    expect(email.value).toBe('me@x.example');
    await userEvent.click(screen.getByRole('button', { name: t('feedback.type.bug') }));
    expect(message().placeholder).toBe(t('feedback.placeholderBug'));
    await userEvent.type(message(), 'ab');
    expect(sendButton().disabled).toBe(true);
    await userEvent.keyboard('{Control>}{Enter}{/Control}');
    expect(message().value).toBe('ab');
    expect(submit).not.toHaveBeenCalled();
    await userEvent.type(message(), 'c  ');
    expect(screen.getByText('5 / 2000')).toBeTruthy();
    await userEvent.clear(email);
    await userEvent.type(email, ' reply@x.example ');
    await userEvent.click(message());
    await userEvent.keyboard('{Control>}{Enter}{/Control}');
    await waitFor(() => expect(screen.getByText(t('feedback.thanksTitle'))).toBeTruthy());
    expect(submit).toHaveBeenCalledWith({
      type: 'bug',
      message: 'abc',
      email: 'reply@x.example',
      attachments: [],
    });
    expect(localStorage.getItem(FEEDBACK_EMAIL_KEY)).toBe('reply@x.example');
    await userEvent.click(screen.getAllByRole('button', { name: t('common.close') }).at(-1)!);
    expect(view.emitted('close')).toHaveLength(1);
  });

  it('attaches dropped images by the rules and sends with an image only', async () => {
    const submit = vi.spyOn(session, 'submitFeedback').mockResolvedValue(true);
    await openForm();
    await drop([png('a.png'), new File(['%PDF'], 'doc.pdf', { type: 'application/pdf' }), png('a.png')]);
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(1));
    expect(screen.getByText(t('feedback.attachType'))).toBeTruthy();
    await drop([png('big.png', 12_000_000)]);
    expect(screen.getByText(t('feedback.attachSize'))).toBeTruthy();
    await drop(['b', 'c', 'd', 'e'].map((name) => png(`${name}.png`)));
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(3));
    expect(screen.getByText(t('feedback.attachLimit', { max: 3 }))).toBeTruthy();
    expect(screen.queryByRole('button', { name: t('feedback.attach') })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: `${t('common.remove')}: b.png` }));
    expect(screen.getAllByRole('img').map((image) => image.getAttribute('alt'))).toEqual(['a.png', 'c.png']);
    expect(sendButton().disabled).toBe(false);
    await userEvent.click(sendButton());
    await waitFor(() => expect(submit).toHaveBeenCalledTimes(1));
    expect(submit.mock.calls[0]![0].attachments!.map((file) => file.name)).toEqual(['a.png', 'c.png']);
    expect(submit.mock.calls[0]![0]).not.toHaveProperty('email');
  });

  it('keeps everything after a failed send and shows the failure until the next send', async () => {
    localStorage.setItem(FEEDBACK_EMAIL_KEY, '');
    session.state.email = 'me@x.example';
    const submit = vi.spyOn(session, 'submitFeedback').mockResolvedValue(false);
    await openForm();
    expect(
      (screen.getByRole('textbox', { name: new RegExp(t('usability.email')) }) as HTMLInputElement).value,
    ).toBe('');
    await userEvent.type(message(), 'It broke');
    await userEvent.click(sendButton());
    await waitFor(() => expect(screen.getByText(t('feedback.failed'))).toBeTruthy());
    expect(message().value).toBe('It broke');
    expect(sendButton().disabled).toBe(false);
    submit.mockResolvedValue(true);
    await userEvent.click(sendButton());
    await waitFor(() => expect(screen.getByText(t('feedback.thanksTitle'))).toBeTruthy());
  });

  it('adds pasted images and lets pasted text through', async () => {
    await openForm();
    const text = new DataTransfer();
    text.setData('text/plain', 'hello');
    const plain = new ClipboardEvent('paste', { clipboardData: text, bubbles: true, cancelable: true });
    message().dispatchEvent(plain);
    expect(plain.defaultPrevented).toBe(false);
    const image = new DataTransfer();
    image.items.add(png('shot.png'));
    const withImage = new ClipboardEvent('paste', { clipboardData: image, bubbles: true, cancelable: true });
    message().dispatchEvent(withImage);
    expect(withImage.defaultPrevented).toBe(true);
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(1));
  });

  it('starts fresh on every opening', async () => {
    const view = await openForm();
    await userEvent.type(message(), 'draft');
    await view.rerender({ open: false });
    await view.rerender({ open: true });
    await waitFor(() => expect(message().value).toBe(''));
  });
});
