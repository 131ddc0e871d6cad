/** What a list provides to the rows below it. */
import type { InjectionKey } from 'vue';
import type { DisplayProp } from '../listView/types';

/** The view's display properties, read through a getter so the rows follow changes. */
export const ROW_DISPLAY_PROPS: InjectionKey<() => readonly DisplayProp[]> = Symbol('rowDisplayProps');
