// The panel script's page-free sources (those between the scope files of web/app/ORDER) in a Node
// vm context, with a fake bridge `Host`, a fake clock for timers and Date.now, and getters for the
// inner names a test asks for. `extra` is source run in the same scope after them, standing in for
// other parts of the script (e.g. a `render` that records its calls); `prelude` runs before them
// (e.g. to replace a global they use while loading).
import vm from 'node:vm';

import { innerParts, joinParts, SCRIPT_ORDERS } from '../../tools/script_order.mjs';
import { repoDir } from './paths.mjs';

// page_start.js starts the panel on a real page; tests call what they need themselves.
function panelSources() {
  return joinParts(innerParts(repoDir, SCRIPT_ORDERS['app.js']).filter((part) => part.name !== 'page_start.js'));
}

// A clock that moves only when told: timers fire in time order during `tick`.
function fakeClock(start) {
  let now = start;
  let nextId = 1;
  const timers = new Map();
  return {
    now: () => now,
    setTimeout(fn, ms = 0) {
      const id = nextId++;
      timers.set(id, { fn, at: now + Math.max(0, ms) });
      return id;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    pending: () => timers.size,
    tick(ms) {
      const end = now + ms;
      for (;;) {
        let first = null;
        for (const [id, timer] of timers) if (timer.at <= end && (!first || timer.at < first[1].at)) first = [id, timer];
        if (!first) break;
        timers.delete(first[0]);
        now = first[1].at;
        first[1].fn();
      }
      now = end;
    },
  };
}

export function loadPanel({ names = [], prelude = '', extra = '', answer = () => true, now = Date.UTC(2026, 0, 10) } = {}) {
  const clock = fakeClock(now);
  const calls = [];
  const handlers = new Map();
  const logs = [];
  const record = (kind) => (...args) => logs.push({ kind, args });
  const FakeDate = class extends Date {
    static now() {
      return clock.now();
    }
  };
  const context = vm.createContext({
    console: { log: record('log'), warn: record('warn'), error: record('error') },
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    Date: FakeDate,
    Host: {
      // Like the bridge: the payload travels as a JSON copy.
      call(method, payload) {
        const copy = JSON.parse(JSON.stringify(payload === undefined ? {} : payload));
        calls.push({ method, payload: copy });
        return Promise.resolve().then(() => answer(method, copy));
      },
      on(name, handler) {
        if (!handlers.has(name)) handlers.set(name, []);
        handlers.get(name).push(handler);
      },
    },
  });
  const exported = names.map((name) => `${JSON.stringify(name)}: () => ${name}`).join(', ');
  const getters = vm.runInContext(`(function () {\n'use strict';\n${prelude}\n${panelSources()}\n${extra}\nreturn { ${exported} };\n})()`, context, {
    filename: 'app.js',
  });
  const inner = {};
  for (const name of names) Object.defineProperty(inner, name, { get: getters[name], enumerable: true });
  return {
    context,
    inner,
    clock,
    calls,
    logs,
    // Delivers a host event to the handlers registered for it, as the bridge does.
    emit(name, data) {
      for (const handler of handlers.get(name) || []) handler(data);
    },
    // Values from the context compared as plain JSON data.
    plain: (value) => JSON.parse(JSON.stringify(value)),
  };
}
