import { configure } from '@testing-library/vue';
import { isolateLocalStorage } from './frameStorage';

// The queries' default of one second is short for a page that shares a busy machine's cores with
// Chromium's own processes; a wait that is met still ends as soon as it is met.
configure({ asyncUtilTimeout: 10_000 });

isolateLocalStorage();
