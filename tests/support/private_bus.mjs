// A session bus of a test's own, and the test fakes that serve on it: a dbus-daemon on a socket in
// the sandbox's runtime folder, never the machine's bus.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';

import { binDir } from './paths.mjs';

// Starts the bus; resolves with its address and the daemon.
export async function startPrivateBus(sandbox, env) {
  const socket = path.join(sandbox.runtimeDir, 'test-bus');
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1', `--address=unix:path=${socket}`],
    { env, stdio: ['ignore', 'pipe', 'inherit'] });
  return { address: await firstLine(daemon.stdout, 'dbus-daemon'), daemon };
}

// Starts the test fake `name` of the build's bin folder on the bus at `address`; resolves with it
// once it says it is ready.
export async function startOnBus(address, env, name, args) {
  const fake = spawn(path.join(binDir, name), args, { env: { ...env, DBUS_SESSION_BUS_ADDRESS: address }, stdio: ['ignore', 'pipe', 'inherit'] });
  await firstLine(fake.stdout, name);
  return fake;
}

function firstLine(stream, what) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: stream });
    lines.once('line', (line) => resolve(line.trim()));
    stream.once('end', () => reject(new Error(`${what} ended before it was ready`)));
  });
}
