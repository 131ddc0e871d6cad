/**
 * Keeps the items store's day current while the frame is shown: every 30 s and whenever the
 * window gets the focus, a change of local calendar day renews the store's time, so the Today
 * count moves at midnight whichever screen is open.
 */
import { onBeforeUnmount, onMounted } from 'vue';
import { localDateKey, useItemsStore } from '@core';

export const DAY_CHECK_MS = 30_000;

export function useDayRefresh(clock: () => Date = () => new Date()): void {
  const items = useItemsStore();
  let timer: ReturnType<typeof setInterval> | undefined;
  const check = () => {
    if (localDateKey(clock()) !== localDateKey(items.now)) items.refreshTime();
  };
  onMounted(() => {
    timer = setInterval(check, DAY_CHECK_MS);
    window.addEventListener('focus', check);
  });
  onBeforeUnmount(() => {
    clearInterval(timer);
    window.removeEventListener('focus', check);
  });
}
