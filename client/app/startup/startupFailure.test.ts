// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { showStartupFailure, STARTUP_FAILURE_EN, STARTUP_FAILURE_RU } from './startupFailure';

beforeEach(() => {
  document.body.innerHTML = '<div id="app"><main>mounted screen</main><aside>more</aside></div>';
});

describe('showStartupFailure', () => {
  it.each([
    ['ru-RU', STARTUP_FAILURE_RU],
    ['RU', STARTUP_FAILURE_RU],
    ['ru', STARTUP_FAILURE_RU],
    ['en-US', STARTUP_FAILURE_EN],
    ['de', STARTUP_FAILURE_EN],
    ['', STARTUP_FAILURE_EN],
  ])('in the language %j says the message in its language, as the only alert', (language, text) => {
    showStartupFailure(document, language);
    const app = document.getElementById('app')!;
    expect(app.children).toHaveLength(1);
    const alert = app.firstElementChild as HTMLElement;
    expect(alert.tagName).toBe('P');
    expect(alert.getAttribute('role')).toBe('alert');
    expect(alert.textContent).toBe(text);
  });

  it('paints a white, centred page whatever the theme', () => {
    showStartupFailure(document, 'en-US');
    const style = (document.getElementById('app')!.firstElementChild as HTMLElement).style;
    expect(style.getPropertyValue('display')).toBe('grid');
    expect(style.getPropertyValue('min-height')).toBe('var(--app-viewport-height)');
    expect(style.getPropertyValue('padding')).toBe('32px');
    expect(style.getPropertyValue('text-align')).toBe('center');
    expect(style.getPropertyValue('color')).toMatch(/#18181b|rgb\(24, 24, 27\)/);
  });

  it('does nothing without the mount element', () => {
    document.body.innerHTML = '<div id="other">kept</div>';
    expect(() => showStartupFailure(document, 'en-US')).not.toThrow();
    expect(document.body.innerHTML).toBe('<div id="other">kept</div>');
  });
});
