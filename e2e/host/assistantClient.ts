// An assistant connected with a personal key, as a person connects one from the integrations
// page: the official Model Context Protocol SDK's client over the protocol's HTTP transport to the
// local service's tool endpoint. Only this client takes the service's loopback certificate.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import type { FetchLike } from '@modelcontextprotocol/sdk/shared/transport.js';
import { Agent, fetch as loopbackFetch, type RequestInit as LoopbackRequestInit } from 'undici';
import { loopbackCa } from './syncService';

export interface Assistant {
  /** Calls a tool; answers its structured result, or fails with the tool's own message. */
  call<T>(tool: string, args: Record<string, unknown>): Promise<T>;
  close(): Promise<void>;
}

/** Connects to the tool endpoint of the service at `serviceOrigin` with `key`. */
export async function connectAssistant(serviceOrigin: string, key: string): Promise<Assistant> {
  const dispatcher = new Agent({ connect: { ca: loopbackCa() } });
  const fetchThroughLoopback: FetchLike = async (url, init) =>
    (await loopbackFetch(url, { ...init, dispatcher } as LoopbackRequestInit)) as unknown as Response;
  const client = new Client({ name: 'quoma-e2e-assistant', version: '1.0.0' });
  try {
    await client.connect(
      new StreamableHTTPClientTransport(new URL('/mcp', serviceOrigin), {
        requestInit: { headers: { Authorization: `Bearer ${key}` } },
        fetch: fetchThroughLoopback,
      }),
    );
  } catch (error) {
    await dispatcher.close();
    throw error;
  }
  return {
    async call<T>(tool: string, args: Record<string, unknown>) {
      const result = await client.callTool({ name: tool, arguments: args });
      if (result.isError === true) throw new Error(`${tool} failed: ${JSON.stringify(result.content)}`);
      return result.structuredContent as T;
    },
    async close() {
      try {
        await client.close();
      } finally {
        await dispatcher.close();
      }
    },
  };
}
