// Prints a loopback port that is free now and lies below the range the system hands outgoing
// connections their local ports from, so that none of them takes it before the service listens on
// it: the signed-in end-to-end builds are made for this port minutes before their flows run.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

const LOWEST = 20_000;

function ephemeralStart() {
  try {
    return Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]);
  } catch {
    return 32_768;
  }
}

const listens = (port) =>
  new Promise((resolve) => {
    const server = createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });

const highest = Math.max(LOWEST + 1_000, ephemeralStart());
for (let attempt = 0; attempt < 200; attempt += 1) {
  const port = LOWEST + Math.floor(Math.random() * (highest - LOWEST));
  if (await listens(port)) {
    console.log(port);
    process.exit(0);
  }
}
console.error('freePort.mjs: no free port found');
process.exit(1);
