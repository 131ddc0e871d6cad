// Speaks the Model Context Protocol on a pair of streams (standard input and output for a desktop
// assistant) and forwards every message to a Corvane account's tool endpoint, authorised by a
// personal API key.
import { StdioServerTransport } from '@modelcontextprotocol/sdk/server/stdio.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

/** The JSON-RPC code of a request the endpoint could not be asked or did not answer. */
export const UNREACHABLE = -32603;

/** The tool endpoint under an API base such as "https://api.example.com". */
export function endpointOf(apiBase) {
  return new URL(`${apiBase.replace(/\/+$/, '')}/mcp`);
}

/**
 * The endpoint's own words from a failed exchange: its JSON-RPC error message when the answer
 * carried one, else the transport's.
 */
export function failureMessage(error) {
  const text = error instanceof Error ? error.message : String(error);
  const start = text.indexOf('{');
  if (start >= 0) {
    try {
      const message = JSON.parse(text.slice(start))?.error?.message;
      if (typeof message === 'string' && message !== '') return message;
    } catch {
      // Not a JSON answer: the transport's text says what went wrong.
    }
  }
  return text;
}

function isRequest(message) {
  return typeof message === 'object' && message !== null && 'method' in message && 'id' in message;
}

/**
 * Starts forwarding; answers a function that stops it. A request that cannot be forwarded is
 * answered on the local side with a JSON-RPC error, so the assistant never waits on it.
 */
export async function startBridge({ apiKey, apiBase, input, output, report }) {
  const remote = new StreamableHTTPClientTransport(endpointOf(apiBase), {
    requestInit: { headers: { Authorization: `Bearer ${apiKey}` } },
  });
  const local = new StdioServerTransport(input, output);
  local.onmessage = (message) => {
    remote.send(message).catch((error) => {
      const reason = failureMessage(error);
      if (isRequest(message)) {
        void local.send({ jsonrpc: '2.0', id: message.id, error: { code: UNREACHABLE, message: reason } });
      } else {
        report(reason);
      }
    });
  };
  remote.onmessage = (message) => void local.send(message);
  remote.onerror = (error) => report(failureMessage(error));
  local.onerror = (error) => report(failureMessage(error));
  await remote.start();
  await local.start();
  const stop = async () => {
    await local.close();
    await remote.close();
  };
  input.once('end', () => void stop());
  return stop;
}
