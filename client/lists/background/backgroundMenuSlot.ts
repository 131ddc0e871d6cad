/**
 * One app-wide slot through which the item list on screen offers its background menu to the shell's
 * main area; it holds the list mounted last.
 */
export type BackgroundMenuOpener = (event: MouseEvent) => void;

let opener: BackgroundMenuOpener | null = null;

/** Puts the opener in the slot; the release empties it only while it still holds this opener. */
export function registerBackgroundMenuOpener(next: BackgroundMenuOpener): () => void {
  opener = next;
  return () => {
    if (opener === next) opener = null;
  };
}

/** Opens the registered background menu at the event; false when no list offers one. */
export function openBackgroundMenu(event: MouseEvent): boolean {
  if (!opener) return false;
  opener(event);
  return true;
}
