// Talks to build/bin/native-driver: one JSON line per call, answers matched by id.
import { spawn } from 'node:child_process';
import readline from 'node:readline';

import { driverPath } from './paths.mjs';
import { WAIT_MS } from './wait.mjs';

export class NativeError extends Error {}

export function startDriver({ env = process.env, cwd } = {}) {
  const child = spawn(driverPath, [], { env, cwd, stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = new Map();
  const events = [];
  const eventWaiters = [];
  const order = [];
  let nextId = 1;
  // A driver that could not start or has ended answers every waiting call with a failure, so a
  // test fails at once instead of hanging until its timeout.
  const ended = (why) => {
    for (const [id, pending] of waiting) pending({ id, ok: false, error: why });
    waiting.clear();
  };
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
    // After its output has been read to the end.
    child.on('close', (code, signal) => ended(`native-driver ended (${signal || code})`));
    child.on('error', (error) => {
      ended(`native-driver could not start: ${error.message}`);
      resolve({ code: null, signal: null, error });
    });
  });
  child.stdin.on('error', () => {});

  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    if (message.event) {
      events.push(message);
      for (const waiter of eventWaiters.splice(0)) waiter();
      return;
    }
    order.push(message.id);
    const pending = waiting.get(message.id);
    if (!pending) return;
    waiting.delete(message.id);
    pending(message);
  });

  return {
    child,
    events,
    order,
    exited,
    // Sends a raw line (for malformed input) and resolves with the raw answer for `id`, if any.
    sendRaw(line, id) {
      const answer = id === undefined ? null : new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(line + '\n');
      return answer;
    },
    // Resolves with the whole answer line {id, ok, value | error}.
    request(m, a = {}) {
      const id = nextId++;
      const answer = new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(JSON.stringify({ id, m, a }) + '\n');
      return answer;
    },
    // Resolves with the value, or rejects with NativeError carrying the error text.
    async call(m, a = {}) {
      const answer = await this.request(m, a);
      if (answer.ok) return answer.value;
      throw new NativeError(answer.error);
    },
    // Resolves once an event matching `predicate` has arrived (or rejects after `ms`).
    async waitForEvent(predicate, ms = WAIT_MS) {
      const deadline = Date.now() + ms;
      for (;;) {
        const found = events.find(predicate);
        if (found) return found;
        const left = deadline - Date.now();
        if (left <= 0) throw new Error('no matching event');
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, left);
          eventWaiters.push(() => {
            clearTimeout(timer);
            resolve();
          });
        });
      }
    },
    async close() {
      child.stdin.end();
      return exited;
    },
  };
}
