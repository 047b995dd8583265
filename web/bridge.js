// The bridge between the panel and its host: `Host` with `ready`, `call`, `on` and `log`.
// In this program the framework's page API object is present, and the host is the host layer
// (host.js, after the font core), loaded into this page and reached through `NativeHost`.
(function () {
  'use strict';

  const waiting = new Map(); // request id -> {resolve, reject}
  const handlers = new Map(); // event name -> functions, in the order registered
  let counter = 0;
  let transport = null;

  let settle;
  const ready = new Promise((resolve) => { settle = resolve; });

  // Takes one message from the host: events go to their handlers, responses to their waiting call.
  function deliver(message) {
    if (typeof message === 'string') {
      try {
        message = JSON.parse(message);
      } catch {
        return;
      }
    }
    if (!message || typeof message !== 'object') return;
    if (message.kind === 'event') {
      for (const handler of (handlers.get(message.name) || []).slice()) {
        try {
          handler(message.data);
        } catch (error) {
          console.error(error);
        }
      }
      return;
    }
    const pending = waiting.get(message.id);
    if (!pending) return;
    waiting.delete(message.id);
    if (message.ok) pending.resolve(message.data);
    else pending.reject(new Error(message.error || '操作失败'));
  }

  // The payload travels as a JSON copy, so members that are undefined or functions disappear.
  function copyOf(payload) {
    const text = JSON.stringify(payload === undefined ? {} : payload);
    return text === undefined ? {} : JSON.parse(text);
  }

  function call(method, payload) {
    const id = 'w' + ++counter;
    return ready.then(() => {
      if (!transport) throw new Error('没有连上宿主软件');
      const request = { kind: 'request', id, method, payload: copyOf(payload) };
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        try {
          transport.postMessage(request);
        } catch (error) {
          waiting.delete(id);
          reject(error);
        }
      });
    });
  }

  function on(name, handler) {
    if (!handlers.has(name)) handlers.set(name, []);
    handlers.get(name).push(handler);
  }

  function log(text) {
    ready.then(() => {
      if (transport) transport.postMessage({ kind: 'log', text: String(text) });
    }).catch(() => {});
  }

  // Scripts added here are fetched at once and run in the order added.
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.async = false;
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(src));
      document.head.appendChild(script);
    });
  }

  window.Host = { ready, call, on, log };

  window.addEventListener('error', (e) => {
    log('网页错误：' + e.message + ' @' + (e.filename || '') + ':' + e.lineno);
  });

  // Other editions of the panel reach their hosts in other ways; without the framework's object
  // this program has no host to talk to.
  if (!window.__SHELL__) {
    settle('none');
    return;
  }
  // The host layer runs after the font core, but neither waits for the other to arrive.
  Promise.all([loadScript('../ql-core.js'), loadScript('../host.js')])
    .then(() => {
      transport = window.NativeHost;
      transport.listen(deliver);
      settle('native');
    })
    .catch(() => {
      transport = null;
      settle('none');
    });
})();
