// The page's framework object, injected before any page script runs.
(function () {
  'use strict';
  if (window.__SHELL__ || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.shell) return;
  var channel = window.webkit.messageHandlers.shell;
  var listeners = Object.create(null);

  // A message longer than this many characters goes in pieces (see `sendPieces`), at most
  // PIECES_AHEAD of them on their way at once.
  var PIECE = 1 << 20;
  var PIECES_AHEAD = 2;
  var lastMessage = 0;
  // Long messages cross one after another: side by side, each would hold its share of the native
  // side's bound while none of them was whole. The next one goes once the one before has gone
  // through to its command, however long that command then takes.
  var longLine = Promise.resolve();

  // Sends one command as JSON text: a text crosses to the native side far cheaper than an object,
  // which both processes would have to copy member by member. The native side answers {ok, value}
  // or {ok: false, error} as JSON text, or as that object itself when the value is a text.
  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message || e));
    }
    var sent;
    if (message.length > PIECE) {
      var pieces = longLine.then(function () { return sendPieces(message); });
      longLine = pieces.then(function (p) { return p.through; }).then(nothing, nothing);
      sent = pieces.then(function (p) { return p.answer; });
    } else {
      sent = channel.postMessage(message);
    }
    return sent.then(function (text) {
      var reply = read(text);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  }

  function read(text) {
    return typeof text === 'string' ? JSON.parse(text) : text;
  }

  function nothing() {}

  // Posts a mark whose answer says only that it came: settles either way, and never throws.
  function notify(text) {
    try {
      return channel.postMessage(text).then(nothing, nothing);
    } catch (e) {
      return Promise.resolve();
    }
  }

  // A long message crosses in pieces, each a message of its own marked "<" (first), "+" or ">"
  // (last) with the message's number, so the native side answers other calls between two pieces
  // instead of taking all of it at once. Gives {answer, through}: `answer` resolves with the last
  // piece's reply, or with the first refusal of a piece (no more pieces are sent then); `through`
  // resolves once the message no longer holds any of the native side's bound: after the "="
  // posted behind the last piece is answered, or at once when the message ends early.
  function sendPieces(message) {
    var id = ++lastMessage;
    var ended;
    var through = new Promise(function (resolve) { ended = resolve; });
    var answer = new Promise(function (resolve, reject) {
      var at = 0;
      var ahead = 0;
      var done = false;
      function next() {
        while (!done && ahead < PIECES_AHEAD && at < message.length) {
          var end = Math.min(message.length, at + PIECE);
          // Never between the two halves of a surrogate pair.
          var code = message.charCodeAt(end - 1);
          if (end < message.length && code >= 0xd800 && code <= 0xdbff) end--;
          var mark = at === 0 ? '<' : end === message.length ? '>' : '+';
          var sent = channel.postMessage(mark + id + ';' + message.slice(at, end));
          at = end;
          if (mark === '>') {
            done = true;
            sent.then(resolve, fail);
            notify('=' + id + ';').then(ended);
            return;
          }
          ahead++;
          // A refusal answers the call even when the last piece is already on its way: it arrives
          // first, and the last piece's own answer is then no longer heard.
          sent.then(function (text) {
            ahead--;
            if (!read(text).ok) {
              done = true;
              ended();
              resolve(text);
              return;
            }
            step();
          }, fail);
        }
      }
      // A piece that could not be posted ends the message. Whatever of it the native side took is
      // dropped there, lest it hold the bound until the page goes.
      function fail(e) {
        done = true;
        notify('!' + id + ';');
        ended();
        reject(e);
      }
      function step() {
        try {
          next();
        } catch (e) {
          fail(e);
        }
      }
      step();
    });
    return { answer: answer, through: through };
  }

  // Resolves with a function that removes the handler again.
  function listen(event, handler) {
    var set = listeners[event] || (listeners[event] = []);
    var entry = { handler: handler };
    set.push(entry);
    return Promise.resolve(function () {
      var i = set.indexOf(entry);
      if (i >= 0) set.splice(i, 1);
    });
  }

  function deliver(event, payload) {
    var set = (listeners[event] || []).slice();
    for (var i = 0; i < set.length; i++) {
      try {
        set[i].handler({ event: event, payload: payload });
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    }
  }

  function assetUrl(path) {
    return 'asset://localhost/' + encodeURIComponent(path);
  }

  function op(name) {
    return function (args) { return invoke('plugin:window|' + name, args || {}); };
  }

  var win = {};
  ['get_all_windows', 'inner_position', 'outer_position', 'inner_size', 'outer_size', 'scale_factor',
   'title', 'theme', 'is_always_on_top', 'is_focused', 'is_fullscreen', 'is_maximized', 'is_minimized',
   'is_visible', 'is_resizable', 'is_decorated', 'start_dragging', 'toggle_maximize', 'minimize', 'close']
    .forEach(function (name) {
      win[name.replace(/_([a-z])/g, function (_, c) { return c.toUpperCase(); })] = op(name);
    });

  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({ invoke: invoke, listen: listen, assetUrl: assetUrl, window: Object.freeze(win), __deliver: deliver }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
