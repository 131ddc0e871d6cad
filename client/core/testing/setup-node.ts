import 'fake-indexeddb/auto';
import { beforeEach } from 'vitest';
import { resetPageHistoryCounters } from '../engine/commandBus';
import { clearInstalledEngine } from '../engine/engine';
import { lengthenConditionWaits, WAIT_TIMEOUT_MS } from './waitDefaults';

process.env.TZ = 'Europe/Berlin';

// The queries' default of one second is short on a busy machine with two cores; a wait that is met
// still ends as soon as it is met. Only a file with a DOM queries: the others do not load the
// library, which costs each of them a quarter of a second.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/vue');
  configure({ asyncUtilTimeout: WAIT_TIMEOUT_MS });
}
lengthenConditionWaits();

beforeEach(() => {
  resetPageHistoryCounters();
  clearInstalledEngine();
});
