/** A snapshot of the viewport measurements, for the debug page. */
import { HEIGHT_PROPERTY, TOP_PROPERTY } from './useAppViewport';

export interface ElementMetrics {
  top: number;
  bottom: number;
  height: number;
  clientHeight: number;
  scrollHeight: number;
}

export interface ViewportDiagnostics {
  standalone: boolean;
  screen: { width: number; height: number; availHeight: number };
  window: { innerWidth: number; innerHeight: number };
  document: { clientWidth: number; clientHeight: number };
  visualViewport: { width: number; height: number; offsetTop: number; pageTop: number } | null;
  css: {
    appHeightToken: string;
    appComputedHeight: string | null;
    safeTop: string;
    safeBottom: string;
  };
  elements: { body: ElementMetrics | null; app: ElementMetrics | null; scrollRoot: ElementMetrics | null };
  keyboardOverride: string | null;
  keyboardTop: string | null;
}

function metricsOf(element: Element | null): ElementMetrics | null {
  if (!element) return null;
  const box = element.getBoundingClientRect();
  return {
    top: box.top,
    bottom: box.bottom,
    height: box.height,
    clientHeight: element.clientHeight,
    scrollHeight: element.scrollHeight,
  };
}

const inlineValue = (root: HTMLElement, name: string): string | null =>
  root.style.getPropertyValue(name) || null;

export function viewportDiagnostics(): ViewportDiagnostics {
  const root = document.documentElement;
  const rootStyle = getComputedStyle(root);
  const app = document.getElementById('app');
  const viewport = window.visualViewport;
  const navigatorStandalone = (navigator as Navigator & { standalone?: boolean }).standalone === true;
  return {
    standalone: navigatorStandalone || window.matchMedia('(display-mode: standalone)').matches,
    screen: { width: screen.width, height: screen.height, availHeight: screen.availHeight },
    window: { innerWidth: window.innerWidth, innerHeight: window.innerHeight },
    document: { clientWidth: root.clientWidth, clientHeight: root.clientHeight },
    visualViewport: viewport
      ? {
          width: viewport.width,
          height: viewport.height,
          offsetTop: viewport.offsetTop,
          pageTop: viewport.pageTop,
        }
      : null,
    css: {
      appHeightToken: rootStyle.getPropertyValue(HEIGHT_PROPERTY).trim(),
      appComputedHeight: app ? getComputedStyle(app).height : null,
      safeTop: rootStyle.getPropertyValue('--safe-area-top').trim(),
      safeBottom: rootStyle.getPropertyValue('--safe-area-bottom').trim(),
    },
    elements: {
      body: metricsOf(document.body),
      app: metricsOf(app),
      scrollRoot: metricsOf(document.querySelector('[data-scroll-root]')),
    },
    keyboardOverride: inlineValue(root, HEIGHT_PROPERTY),
    keyboardTop: inlineValue(root, TOP_PROPERTY),
  };
}
