// Shared by every application script (ExtendScript, ES3: no JSON object, `var` only).
// The program ends with QLJ.run(QLH.<entry>, [<JSON literals>]); its value is the text the
// application hands back: {"ok":true,"data":...} or {"ok":false,"error":"..."}.
var QLJ = (function () {
  var HEX = '0123456789abcdef';

  function quote(s) {
    var out = '"';
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c === 34) out += '\\"';
      else if (c === 92) out += '\\\\';
      else if (c === 10) out += '\\n';
      else if (c === 13) out += '\\r';
      else if (c === 9) out += '\\t';
      else if (c < 32 || c === 0x2028 || c === 0x2029)
        out += '\\u' + HEX.charAt((c >> 12) & 15) + HEX.charAt((c >> 8) & 15) + HEX.charAt((c >> 4) & 15) + HEX.charAt(c & 15);
      else out += s.charAt(i);
    }
    return out + '"';
  }

  function json(v) {
    if (v === null || v === undefined) return 'null';
    var t = typeof v;
    if (t === 'string') return quote(v);
    if (t === 'number') return isFinite(v) ? String(v) : 'null';
    if (t === 'boolean') return v ? 'true' : 'false';
    var parts = [];
    if (v instanceof Array) {
      for (var i = 0; i < v.length; i++) parts.push(json(v[i]));
      return '[' + parts.join(',') + ']';
    }
    for (var k in v) {
      if (Object.prototype.hasOwnProperty.call(v, k)) parts.push(quote(k) + ':' + json(v[k]));
    }
    return '{' + parts.join(',') + '}';
  }

  function run(f, args) {
    try {
      return '{"ok":true,"data":' + json(f.apply(null, args || [])) + '}';
    } catch (e) {
      var text = e && e.message ? String(e.message) : String(e);
      return '{"ok":false,"error":' + quote(text) + '}';
    }
  }

  return { json: json, run: run };
})();
