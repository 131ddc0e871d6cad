import 'fake-indexeddb/auto';
import { configure } from '@testing-library/vue';
import { beforeEach } from 'vitest';
import { resetPageHistoryCounters } from '../engine/commandBus';
import { clearInstalledEngine } from '../engine/engine';

process.env.TZ = 'Europe/Berlin';

// The queries' default of one second is short on a busy machine with two cores; a wait that is met
// still ends as soon as it is met.
configure({ asyncUtilTimeout: 10_000 });

beforeEach(() => {
  resetPageHistoryCounters();
  clearInstalledEngine();
});
