/**
 * Starts a throwaway cluster of the service for tests (scripts/service-cluster.sh: PostgreSQL,
 * several instances, HAProxy in front) and stops it again. Node only. A cluster that cannot start
 * is an error, never a skip.
 */
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { serviceBinary, testControl } from './localService';

const START_DEADLINE_MS = 90_000;
const STOP_DEADLINE_MS = 20_000;

export interface ClusterInstance {
  /** The name a client pins itself to with the `quoma_instance` cookie. */
  name: string;
  pid: number;
  url: string;
}

export interface ServiceCluster {
  /** The balancer's API address. */
  readonly url: string;
  readonly instances: readonly ClusterInstance[];
  control: ReturnType<typeof testControl>;
  /** Kills the instance at once (SIGKILL), the way a crash would. */
  kill(instance: ClusterInstance): void;
  stop(): Promise<void>;
}

const script = fileURLToPath(new URL('../../../scripts/service-cluster.sh', import.meta.url));

export async function startServiceCluster(instanceCount: number): Promise<ServiceCluster> {
  const child = spawn(
    'bash',
    [script, '--instances', String(instanceCount), '--', '--test-control', '--no-sign-in-limits'],
    {
      stdio: ['pipe', 'pipe', 'pipe'],
      env: { ...process.env, QUOMA_SERVICE_BINARY: serviceBinary() },
    },
  );
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  let errors = '';
  child.stderr.on('data', (chunk: Buffer) => (errors += chunk.toString()));
  const instances: ClusterInstance[] = [];
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => {
      reject(new Error(`the service cluster did not start within ${START_DEADLINE_MS} ms: ${errors}`));
    }, START_DEADLINE_MS);
    const fail = (why: string) => {
      clearTimeout(timer);
      reject(new Error(`the service cluster could not start (${why}): ${errors}`));
    };
    createInterface({ input: child.stdout }).on('line', (line) => {
      const instance = /^INSTANCE (\S+) (\d+) (\S+) \S+$/.exec(line);
      if (instance) instances.push({ name: instance[1]!, pid: Number(instance[2]), url: instance[3]! });
      const cluster = /^CLUSTER (\S+) \S+$/.exec(line);
      if (!cluster) return;
      clearTimeout(timer);
      resolve(cluster[1]!);
    });
    child.once('exit', (code) => fail(`scripts/service-cluster.sh exited with ${code}`));
    child.once('error', (error) => fail(error.message));
  }).catch(async (error: unknown) => {
    child.kill('SIGTERM');
    await exited;
    throw error;
  });

  return {
    url,
    instances,
    control: testControl(url),
    kill(instance) {
      process.kill(instance.pid, 'SIGKILL');
    },
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.stdin.end();
      const deadline = setTimeout(() => child.kill('SIGTERM'), STOP_DEADLINE_MS);
      await exited;
      clearTimeout(deadline);
    },
  };
}
