// The host layer in a Node vm context, for its page-free logic: the sources listed in client/ORDER
// between the scope files run in one strict function that also hands back the inner names a test
// asks for. `native(m, a)` answers the framework's "native" command (throw a text to fail it).
import vm from 'node:vm';

import { extendScriptSources, innerParts, joinParts, SCRIPT_ORDERS } from '../../tools/script_order.mjs';
import { repoDir } from './paths.mjs';

// The host layer's sources inside its scope files, joined as the build joins them.
function hostSources() {
  return joinParts(innerParts(repoDir, SCRIPT_ORDERS['host.js']));
}

// A `native` for loadHost answered by native-driver `driver`, failing with the driver's error text.
// Folders outside `root` list as empty, so the machine's own fonts stay out. `answers`: method ->
// (a, passOn) => value, in place of the driver (`passOn()` asks the driver after all).
export function driverNative(driver, root, answers = {}) {
  return (m, a) => {
    if (m === 'list' && !String(a.dir).startsWith(root)) return [];
    const passOn = () => driver.call(m, a).catch((e) => {
      throw e.message;
    });
    return answers[m] ? answers[m](a, passOn) : passOn();
  };
}

// `globals` adds page globals the host layer looks for (e.g. `matchMedia`) to the context.
export function loadHost({ native = () => null, names = [], globals = {} } = {}) {
  const calls = [];
  const logs = [];
  const intervals = [];
  const messages = [];
  const record = (kind) => (...args) => logs.push({ kind, args });
  const context = vm.createContext({
    console: { log: record('log'), warn: record('warn'), error: record('error') },
    setTimeout,
    clearTimeout,
    // The library watch's timer never fires by itself: tests call its check directly.
    setInterval: (fn, ms) => intervals.push({ fn, ms }),
    atob,
    ...globals,
  });
  context.window = context;
  // The ExtendScript sources the build puts in front of the host layer.
  context.QLS = extendScriptSources(repoDir);
  const listeners = [];
  context.__SHELL__ = {
    listen(name, handler) {
      listeners.push({ name, handler });
      return Promise.resolve(() => {});
    },
    invoke(command, args) {
      const { m, a } = JSON.parse(JSON.stringify(args));
      calls.push({ m, a });
      return Promise.resolve().then(() => native(m, a));
    },
  };
  const exported = names.map((name) => `${JSON.stringify(name)}: () => ${name}`).join(', ');
  const getters = vm.runInContext(`(function () {\n'use strict';\n${hostSources()}\nreturn { ${exported} };\n})()`, context, {
    filename: 'host.js',
  });
  const inner = {};
  for (const name of names) Object.defineProperty(inner, name, { get: getters[name], enumerable: true });
  context.NativeHost.listen((message) => messages.push(message));

  let nextId = 1;
  return {
    context,
    inner,
    calls,
    logs,
    intervals,
    messages,
    events: (name) => messages.filter((m) => m.kind === 'event' && m.name === name),
    // Delivers an application event as the framework does, e.g. ("quillon-native", {event, data}).
    deliver(name, payload) {
      for (const l of listeners.filter((entry) => entry.name === name)) l.handler({ event: name, payload });
    },
    // Sends a request as the bridge does and resolves with its response.
    async request(method, payload = {}) {
      const id = `t${nextId++}`;
      context.NativeHost.postMessage({ kind: 'request', id, method, payload });
      for (;;) {
        const found = messages.find((m) => m.id === id);
        if (found) return found;
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
    },
  };
}
