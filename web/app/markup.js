// The two escapes every outside text goes through: names, aliases, tags and colours come from font
// files and from users, so they reach markup only through `esc` and font stacks only through `cssq`.

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// HTML text or attribute value; a missing value becomes the empty text.
function esc(value) {
  if (value === undefined || value === null) return '';
  return String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

// A name as a CSS string. Quotes and backslashes are escaped; so are control characters, since a
// line feed would end the string (and with it the declaration) early. The result is CSS, not HTML:
// inside a style attribute it still goes through `esc`.
function cssq(name) {
  const text = name === undefined || name === null ? '' : String(name);
  return '"' + text.replace(/[\\"]|[\u0000-\u001f\u007f]/g, (c) =>
    (c === '\\' || c === '"' ? '\\' + c : '\\' + c.charCodeAt(0).toString(16) + ' ')) + '"';
}
