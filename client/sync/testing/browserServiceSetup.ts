/** Starts one local service for the browser tests and hands its addresses to them. */
import type { TestProject } from 'vitest/node';
import { startLocalService, type LocalService } from './localService';

declare module 'vitest' {
  export interface ProvidedContext {
    quomaService: { url: string; objectsUrl: string };
  }
}

let service: LocalService | null = null;

export async function setup(project: TestProject): Promise<void> {
  service = await startLocalService();
  project.provide('quomaService', { url: service.url, objectsUrl: service.objectsUrl });
}

export async function teardown(): Promise<void> {
  await service?.stop();
  service = null;
}
