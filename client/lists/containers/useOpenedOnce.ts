/**
 * Whether something has been open at least once: a menu or dialog behind it is mounted only from its
 * first opening on, and stays mounted so its closing and what it started can finish.
 */
import { shallowRef, watch, type Ref } from 'vue';

export function useOpenedOnce(open: () => boolean): Readonly<Ref<boolean>> {
  const opened = shallowRef(open());
  if (opened.value) return opened;
  const stop = watch(
    open,
    (value) => {
      if (!value) return;
      opened.value = true;
      stop();
    },
    { flush: 'sync' },
  );
  return opened;
}
