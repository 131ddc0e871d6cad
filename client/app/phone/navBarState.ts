/** The phone top bar's collapse value and backdrop opacity from its inputs. */

/** The element screens put their phone top-bar buttons into. */
export const TOP_BAR_ACTIONS_ID = 'mobile-topbar-actions';

export type NavBarFadeMode = 'collapse' | 'scroll' | 'always';

export interface NavBarInputs {
  root: boolean;
  scrolled: boolean;
  progress?: number | null;
  fadeMode: NavBarFadeMode;
}

const clamp = (value: number) => Math.min(1, Math.max(0, value));

export function collapseValue(inputs: NavBarInputs): number {
  if (inputs.root) return 0;
  if (typeof inputs.progress === 'number') return clamp(inputs.progress);
  return inputs.scrolled ? 1 : 0;
}

export function backdropOpacity(inputs: NavBarInputs): number {
  if (inputs.fadeMode === 'always') return 1;
  if (inputs.fadeMode === 'scroll') return typeof inputs.progress === 'number' ? clamp(inputs.progress) : 0;
  return collapseValue(inputs);
}
