// Watches the channel between the bridge and the host layer from inside the page: every message
// the bridge posts to `NativeHost` is kept in `window.__channel.posted` (as the host receives it),
// every message the host sends in `window.__channel.received`, and `window.__channel.deliver` is
// the bridge's own receiver. With `twice`, each response reaches the bridge a second time, changed.
export function channelProbe({ twice = false } = {}) {
  return async (context) => {
    await context.addInitScript((twice) => {
      const channel = { posted: [], received: [], deliver: null };
      window.__channel = channel;
      let host;
      Object.defineProperty(window, 'NativeHost', {
        configurable: true,
        get: () => host,
        set(real) {
          host = {
            listen(fn) {
              channel.deliver = fn;
              real.listen((message) => {
                channel.received.push(message);
                fn(message);
                if (twice && message && message.id) fn({ ...message, ok: false, error: 'second answer' });
              });
            },
            postMessage(message) {
              channel.posted.push({ ...message, payloadKeys: message && message.payload ? Object.keys(message.payload) : null });
              real.postMessage(message);
            },
          };
        },
      });
    }, twice);
  };
}
