#!/usr/bin/env node
// Connects a desktop assistant to Corvane: the Model Context Protocol on standard input and
// output, forwarded to CORVANE_URL (the production service unless set) with CORVANE_API_KEY.
import { startBridge } from '../src/bridge.js';
import { readSettings } from '../src/settings.js';

const settings = readSettings(process.env);
if (settings.problem) {
  process.stderr.write(`corvane-mcp: ${settings.problem}\n`);
  process.exit(2);
}
await startBridge({
  apiKey: settings.apiKey,
  apiBase: settings.apiBase,
  input: process.stdin,
  output: process.stdout,
  report: (text) => process.stderr.write(`corvane-mcp: ${text}\n`),
});
