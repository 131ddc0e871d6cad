import { configure } from '@testing-library/vue';
import { isolateLocalStorage } from './frameStorage';
import { lengthenConditionWaits, WAIT_TIMEOUT_MS } from './waitDefaults';

// The queries' default of one second is short for a page that shares a busy machine's cores with
// Chromium's own processes; a wait that is met still ends as soon as it is met.
configure({ asyncUtilTimeout: WAIT_TIMEOUT_MS });
lengthenConditionWaits();

isolateLocalStorage();
