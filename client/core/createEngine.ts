/**
 * The composition root of the engine: every operation module's command
 * handlers, and `createEngine`, which hands them to each bus it builds. The
 * engine itself imports no operation; a module that adds a command kind
 * exports its handlers and is listed here.
 */

import { createActivityRecorder } from './engine/activity';
import { CommandBus } from './engine/commandBus';
import { createEngineContext } from './engine/context';
import type { AppEngine, EngineOptions } from './engine/engine';
import type { CommandHandler } from './engine/handlers';
import { recoveryHandlers } from './ops/recovery';
import { rowCommandHandlers } from './ops/rowCommands';
import { seriesHandlers } from './ops/series';

/** The handlers every bus built by createEngine starts with. */
export const COMMAND_HANDLERS: readonly CommandHandler[] = Object.freeze([
  ...rowCommandHandlers,
  ...recoveryHandlers,
  ...seriesHandlers,
]);

/** A new engine over a new context, its bus holding the built-in handlers and the activity recorder. */
export function createEngine(options: EngineOptions = {}): AppEngine {
  const ctx = createEngineContext(options);
  const bus = new CommandBus(ctx, { counters: options.counters, handlers: COMMAND_HANDLERS });
  bus.setRecorder(createActivityRecorder());
  return { ctx, bus };
}
