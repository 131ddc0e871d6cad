// A relay on the port the signed-in client was built for, in front of the local service: every
// device's calls pass through it, so the test can take the devices off the network and put them
// back. Off, it ends every open connection (the change streams with them) and ends each new one
// at once, as a network gone away does; on, it relays bytes both ways untouched (TLS passes
// through, so the pages see the service's own certificate).
import { connect, createServer, type Socket } from 'node:net';

export interface ServiceRelay {
  /** Ends every connection and refuses new ones, or relays again. */
  setOffline(offline: boolean): void;
  stop(): Promise<void>;
}

export function startServiceRelay(port: number, servicePort: number): Promise<ServiceRelay> {
  const open = new Set<Socket>();
  let offline = false;
  const track = (socket: Socket) => {
    open.add(socket);
    socket.once('close', () => open.delete(socket));
    socket.on('error', () => socket.destroy());
  };
  const server = createServer((device) => {
    track(device);
    if (offline) {
      device.destroy();
      return;
    }
    const service = connect(servicePort, '127.0.0.1');
    track(service);
    device.pipe(service);
    service.pipe(device);
    device.once('close', () => service.destroy());
    service.once('close', () => device.destroy());
  });
  const endAll = () => {
    for (const socket of open) socket.destroy();
  };
  return new Promise((resolve, reject) => {
    server.once('error', (error) =>
      reject(new Error(`the service relay cannot listen on ${port} (is the port taken?): ${error}`)),
    );
    server.listen(port, '127.0.0.1', () =>
      resolve({
        setOffline(value) {
          offline = value;
          if (offline) endAll();
        },
        stop: () =>
          new Promise<void>((done) => {
            endAll();
            server.close(() => done());
          }),
      }),
    );
  });
}
