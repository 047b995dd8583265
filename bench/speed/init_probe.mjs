// The panel's own `init` request and its answer, seen between the bridge and the host layer
// (the probe runs before the host layer loads), timed from page start.
export const INIT_PROBE = `(() => {
  if (window.NativeHost) return console.log('BENCH-INIT ' + JSON.stringify({ page: NaN, ok: 'the host layer came first' }));
  let id = null;
  let host;
  Object.defineProperty(window, 'NativeHost', { configurable: true, get: () => host, set: (real) => {
    host = {
      listen(deliver) {
        real.listen((message) => {
          if (message && message.id === id) console.log('BENCH-INIT ' + JSON.stringify({ page: performance.now(), ok: message.ok }));
          deliver(message);
        });
      },
      postMessage(message) {
        if (message && message.kind === 'request' && message.method === 'init' && id === null) id = message.id;
        return real.postMessage(message);
      },
    };
  } });
})();`;
