/**
 * The client's router: path-based history over the route table (in-memory history for tests).
 * The table grows with the screens; a path that names no route lands on "/".
 */

import {
  createMemoryHistory,
  createRouter,
  createWebHistory,
  type Router,
  type RouteRecordRaw,
} from 'vue-router';
import { defineComponent } from 'vue';

/** Holds the start route's place in the table until the Today screen is registered there. */
const StartScreen = defineComponent({ name: 'StartScreen', render: () => null });

export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'today', component: StartScreen },
  { path: '/:pathMatch(.*)*', redirect: (to) => ({ path: '/', query: to.query, hash: to.hash }) },
];

export function createAppRouter(memoryHistory = false): Router {
  return createRouter({
    history: memoryHistory ? createMemoryHistory() : createWebHistory(),
    routes,
  });
}
