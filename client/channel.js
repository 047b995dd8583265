// The host end of the channel to the bridge: `NativeHost`, and the helpers that send to the panel.

let receiver = null;
let seq = 0;

// Hands a message to the bridge after the current script turn; dropped while nobody listens.
function send(message) {
  if (!receiver) return;
  const to = receiver;
  setTimeout(() => to(message), 0);
}

function event(name, data) {
  send({ kind: 'event', name, data, seq: ++seq });
}

// The text the panel sees for a failure: the message without one leading "Error:" or "错误：".
function errorText(error) {
  return failText(error).replace(/^(?:Error|错误)[:：]\s*/, '');
}

function answer(request) {
  const { id } = request;
  Promise.resolve()
    .then(() => handle(request.method, request.payload == null ? {} : request.payload))
    .then(
      (data) => send({ id, ok: true, data }),
      (error) => send({ id, ok: false, error: errorText(error) }),
    );
}

window.NativeHost = {
  listen(fn) {
    receiver = fn;
  },
  postMessage(message) {
    if (!message || typeof message !== 'object') return;
    if (message.kind === 'log') console.log('网页：' + message.text);
    else if (message.kind === 'request') answer(message);
  },
};
