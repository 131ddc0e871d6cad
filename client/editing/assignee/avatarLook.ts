/**
 * How a person looks as an avatar: initials, and a colour that follows from their id so that one
 * person has the same colour in every list, menu and comment.
 */

/** Up to two initials of a name, split at spaces, at signs, full stops, underscores and hyphens. */
export function avatarInitials(name: string): string {
  const parts = (name || '?').split(/[\s@._-]+/).filter((part) => part.length > 0);
  const initials = parts
    .slice(0, 2)
    .map((part) => part.charAt(0).toUpperCase())
    .join('');
  return initials || '?';
}

/** A hue from 0 to 359, the same for the same text. */
export function avatarHue(seed: string): number {
  let hue = 0;
  for (let index = 0; index < seed.length; index += 1) {
    hue = (hue * 31 + seed.charCodeAt(index)) % 360;
  }
  return hue;
}

export interface AvatarLook {
  initials: string;
  background: string;
  color: string;
  fontSize: number;
}

/**
 * The initials, colours and type size of an avatar drawn without an image; the theme's tokens give
 * the circle and the initials their lightness, so the initials read in every theme.
 */
export function avatarLook(name: string, seed: string | undefined, size: number): AvatarLook {
  const hue = avatarHue(seed || name || '?');
  return {
    initials: avatarInitials(name),
    background: `oklch(var(--avatar-bg-l) var(--avatar-bg-c) ${hue})`,
    color: `oklch(var(--avatar-fg-l) var(--avatar-fg-c) ${hue})`,
    fontSize: Math.round(size * 0.42),
  };
}
