// Taps the channel between the page's bridge and the host layer from inside the page. The host
// layer sets `window.NativeHost` as it loads; the tap stands in front of it from before the page's
// first script, so every message either way passes the hooks.
//
// `makeHooks(arg)` runs in the page (as addInitScript's script: only `arg` crosses over, as JSON)
// and returns any of:
//   post(message)               sees each message the bridge posts, before the host layer does;
//   receive(message, deliver)   gets each message the host layer sends, in place of the bridge,
//                               and hands it on with `deliver`, the bridge's own receiver;
//   listen(deliver, receive)    once the bridge listens: its receiver, and `receive`, which takes
//                               a message in as if the host layer had sent it.
export function tapNativeHost(context, makeHooks, arg = null) {
  return context.addInitScript(`(${installTap})((${makeHooks})(${JSON.stringify(arg)}));`);
}

function installTap(hooks) {
  let host;
  Object.defineProperty(window, 'NativeHost', {
    configurable: true,
    get: () => host,
    set(real) {
      host = {
        listen(deliver) {
          const receive = (message) => (hooks.receive ? hooks.receive(message, deliver) : deliver(message));
          if (hooks.listen) hooks.listen(deliver, receive);
          real.listen(receive);
        },
        postMessage(message) {
          if (hooks.post) hooks.post(message);
          return real.postMessage(message);
        },
      };
    },
  });
}
