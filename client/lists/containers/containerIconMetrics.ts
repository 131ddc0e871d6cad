/** Corner radius and glyph size of a container icon of a given size. */
export function containerIconMetrics(size: number, radius?: number): { radius: number; glyph: number } {
  return { radius: radius ?? Math.round(size * 0.28), glyph: Math.round(size * 0.72) };
}
