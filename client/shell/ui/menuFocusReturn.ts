/**
 * Where the focus goes once a menu has closed. As the menu primitive does, it goes back to the
 * element it came from on the next turn, except after a right-click outside the menu. Unlike the
 * primitive, it is left where it is when something else has taken it meanwhile: an entry that
 * opens a field and puts the caret in it keeps the caret, instead of the field losing the focus
 * to the menu's trigger (and an empty field folding away on that blur).
 */

/** The element that holds the focus now, or null when nothing (the body) does. */
function focusedElement(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body && active.isConnected ? active : null;
}

/** Pointer details of the menu primitive's outside-interaction event. */
interface OutsideEvent extends Event {
  detail?: { originalEvent?: { button?: number; ctrlKey?: boolean } };
}

export interface MenuFocusReturn {
  /** For the menu content's `interact-outside` event. */
  onInteractOutside(event: Event): void;
  /** For the menu content's `close-auto-focus` event, once the owner's own handler has had it. */
  onCloseAutoFocus(event: Event): void;
}

/** `back` answers the element the focus returns to, read when the menu has closed. */
export function useMenuFocusReturn(back: (content: Element | null) => HTMLElement | null): MenuFocusReturn {
  let rightClickedOutside = false;
  return {
    onInteractOutside(event) {
      const pointer = (event as OutsideEvent).detail?.originalEvent;
      if (pointer?.button === 2 || (pointer?.button === 0 && pointer.ctrlKey === true))
        rightClickedOutside = true;
    },
    onCloseAutoFocus(event) {
      const skip = rightClickedOutside;
      rightClickedOutside = false;
      if (event.defaultPrevented) return;
      event.preventDefault();
      if (skip) return;
      const content = event.target instanceof Element ? event.target : null;
      setTimeout(() => {
        const holder = focusedElement();
        if (holder !== null && !content?.contains(holder)) return;
        back(content)?.focus();
      }, 0);
    },
  };
}

/** The trigger a menu's content (or the menu inside its positioning wrapper) names as its label. */
export function labellingTrigger(content: Element | null): HTMLElement | null {
  const menu = content?.matches('[aria-labelledby]') ? content : content?.querySelector('[aria-labelledby]');
  const id = menu?.getAttribute('aria-labelledby');
  return id ? document.getElementById(id) : null;
}
