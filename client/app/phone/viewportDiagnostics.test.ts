// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { HEIGHT_PROPERTY, TOP_PROPERTY } from './useAppViewport';
import { viewportDiagnostics } from './viewportDiagnostics';

afterEach(() => {
  document.documentElement.style.removeProperty(HEIGHT_PROPERTY);
  document.documentElement.style.removeProperty(TOP_PROPERTY);
  document.body.innerHTML = '';
});

describe('viewportDiagnostics', () => {
  it('reports the pinned height and top only while the tracker wrote them', () => {
    expect(viewportDiagnostics()).toMatchObject({ keyboardOverride: null, keyboardTop: null });
    document.documentElement.style.setProperty(HEIGHT_PROPERTY, '500px');
    document.documentElement.style.setProperty(TOP_PROPERTY, '12px');
    expect(viewportDiagnostics()).toMatchObject({ keyboardOverride: '500px', keyboardTop: '12px' });
  });

  it('measures the app and the first scroll root, and none when they are missing', () => {
    expect(viewportDiagnostics().elements).toMatchObject({ app: null, scrollRoot: null });
    expect(viewportDiagnostics().css.appComputedHeight).toBeNull();
    document.body.innerHTML = '<div id="app"><main data-scroll-root></main></div>';
    const { elements, css, window: size } = viewportDiagnostics();
    expect(elements.app).not.toBeNull();
    expect(elements.scrollRoot).toMatchObject({
      clientHeight: expect.any(Number),
      scrollHeight: expect.any(Number),
    });
    expect(css.appComputedHeight).not.toBeNull();
    expect(size).toEqual({ innerWidth: window.innerWidth, innerHeight: window.innerHeight });
  });
});
