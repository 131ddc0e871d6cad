/**
 * The shape of a project's progress mark over a 16 × 16 view box: a check disc when the project is
 * done, else a pie of the done share inside the outline ring (a full disc at 1, nothing at 0).
 */

export type RingShape =
  { kind: 'check' } | { kind: 'disc' } | { kind: 'pie'; d: string; largeArc: boolean } | { kind: 'empty' };

const CENTRE = 8;
const PIE_RADIUS = 4.5;

export function clampProgress(progress: number): number {
  if (!Number.isFinite(progress) || progress <= 0) return 0;
  return progress >= 1 ? 1 : progress;
}

export function ringPath(progress: number, done = false): RingShape {
  if (done) return { kind: 'check' };
  const share = clampProgress(progress);
  if (share >= 1) return { kind: 'disc' };
  if (share <= 0) return { kind: 'empty' };
  const angle = share * 2 * Math.PI;
  const x = (CENTRE + PIE_RADIUS * Math.sin(angle)).toFixed(3);
  const y = (CENTRE - PIE_RADIUS * Math.cos(angle)).toFixed(3);
  const largeArc = share > 0.5;
  const d = `M${CENTRE} ${CENTRE} L${CENTRE} ${CENTRE - PIE_RADIUS} A${PIE_RADIUS} ${PIE_RADIUS} 0 ${largeArc ? 1 : 0} 1 ${x} ${y} Z`;
  return { kind: 'pie', d, largeArc };
}
