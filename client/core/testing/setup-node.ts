import 'fake-indexeddb/auto';
import { beforeEach } from 'vitest';
import { resetPageHistoryCounters } from '../engine/commandBus';
import { clearInstalledEngine } from '../engine/engine';

process.env.TZ = 'Europe/Berlin';

beforeEach(() => {
  resetPageHistoryCounters();
  clearInstalledEngine();
});
