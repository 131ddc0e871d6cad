/** The open state of one place's background menu, and where it opens. */
import { reactive } from 'vue';

export const BACKGROUND_MENU_WIDTH = 224;
export const BACKGROUND_MENU_ROW_HEIGHT = 34;
export const BACKGROUND_MENU_PADDING = 10;
export const BACKGROUND_MENU_MARGIN = 8;

export interface BackgroundMenuState {
  open: boolean;
  x: number;
  y: number;
  openAt(event: Pick<MouseEvent, 'clientX' | 'clientY'>): void;
  close(): void;
}

export function useBackgroundMenu(): BackgroundMenuState {
  const state: BackgroundMenuState = reactive({
    open: false,
    x: 0,
    y: 0,
    openAt(event: Pick<MouseEvent, 'clientX' | 'clientY'>) {
      state.x = event.clientX;
      state.y = event.clientY;
      state.open = true;
    },
    close() {
      state.open = false;
    },
  });
  return state;
}

/** Where the menu goes: at the pointer, kept inside the window by its estimated size. */
export function placeBackgroundMenu(
  x: number,
  y: number,
  rows: number,
  window: { width: number; height: number },
): { left: number; top: number } {
  const height = rows * BACKGROUND_MENU_ROW_HEIGHT + BACKGROUND_MENU_PADDING;
  const margin = BACKGROUND_MENU_MARGIN;
  return {
    left: Math.max(margin, Math.min(x, window.width - BACKGROUND_MENU_WIDTH - margin)),
    top: Math.max(margin, Math.min(y, window.height - height - margin)),
  };
}
