/** Corner radius and glyph size of an entity icon of a given size. */
export function entityIconMetrics(size: number, radius?: number): { radius: number; glyph: number } {
  return { radius: radius ?? Math.round(size * 0.28), glyph: Math.round(size * 0.72) };
}
