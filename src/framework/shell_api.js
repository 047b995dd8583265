// The page's framework object, injected before any page script runs.
(function () {
  'use strict';
  if (window.__SHELL__ || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.shell) return;
  var channel = window.webkit.messageHandlers.shell;
  var listeners = Object.create(null);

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
    return channel.postMessage(message).then(function (text) {
      var reply = typeof text === 'string' ? JSON.parse(text) : text;
      if (reply.ok) return reply.value;
      throw reply.error;
    });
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
