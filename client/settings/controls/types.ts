/** One choice of a segmented control. */
export interface SegmentedOption {
  id: string;
  label: string;
}

/** The mark at the end of an action row. */
export type SettingsRowEnd = 'none' | 'chevron' | 'external' | 'add';
