/**
 * The plain message a failed start-up leaves in the window: white, centred, in the browser
 * view's language (Russian or English), whatever theme or locale the client was set to.
 */

export const STARTUP_FAILURE_RU = 'Не удалось запустить приложение. Закройте его и попробуйте снова.';
export const STARTUP_FAILURE_EN = 'The app could not start. Close it and try again.';

const FAILURE_STYLE: Readonly<Record<string, string>> = {
  'box-sizing': 'border-box',
  margin: '0',
  'min-height': 'var(--app-viewport-height)',
  padding: '32px',
  display: 'grid',
  'place-items': 'center',
  'text-align': 'center',
  font: '500 17px system-ui',
  background: '#fff',
  color: '#18181b',
};

export function startupFailureText(language: string | undefined): string {
  return (language ?? '').toLowerCase().startsWith('ru') ? STARTUP_FAILURE_RU : STARTUP_FAILURE_EN;
}

export function showStartupFailure(
  doc: Document = document,
  language: string | undefined = globalThis.navigator?.language,
): void {
  const app = doc.getElementById('app');
  if (!app) return;
  const message = doc.createElement('p');
  message.setAttribute('role', 'alert');
  message.textContent = startupFailureText(language);
  // Through the style object, which no page policy blocks (an inline style attribute may be).
  for (const [property, value] of Object.entries(FAILURE_STYLE)) message.style.setProperty(property, value);
  app.replaceChildren(message);
}
