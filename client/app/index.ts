// The application's own surface, for tests and benchmarks of the pieces below it that need the
// real route table. No folder of the client imports it.
export { createAppRouter } from './router/createAppRouter';
export type { AppRouterOptions } from './router/createAppRouter';
