// Watches the channel between the bridge and the host layer from inside the page: every message
// the bridge posts to `NativeHost` is kept in `window.__channel.posted` (as the host receives it),
// every message the host sends in `window.__channel.received`, and `window.__channel.deliver` is
// the bridge's own receiver. With `twice`, each response reaches the bridge a second time, changed.
import { tapNativeHost } from './host_tap.mjs';

export function channelProbe({ twice = false } = {}) {
  return (context) => tapNativeHost(context, (twice) => {
    const channel = { posted: [], received: [], deliver: null };
    window.__channel = channel;
    return {
      listen(deliver) {
        channel.deliver = deliver;
      },
      receive(message, deliver) {
        channel.received.push(message);
        deliver(message);
        if (twice && message && message.id) deliver({ ...message, ok: false, error: 'second answer' });
      },
      post(message) {
        channel.posted.push({ ...message, payloadKeys: message && message.payload ? Object.keys(message.payload) : null });
      },
    };
  }, twice);
}
