// Small helpers every part of the host layer uses.

// This program runs on one platform family only: the Windows branches of the shared page code are dead here.
const WIN = false;
const SEP = '/';

// The framework's invoke for the command "native"; rejects with the native side's error text (a plain text).
function native(method, args) {
  return window.__SHELL__.invoke('native', { m: method, a: args === undefined ? {} : args });
}

// Joins path parts with SEP without doubling the separator at the seams; inner parts keep their
// trailing separators.
function join(...parts) {
  return parts
    .map((part, i) => {
      let text = String(part);
      if (i === 0) text = text.replace(/[/\\]+$/, '');
      else text = text.replace(/^[/\\]+/, '');
      return text;
    })
    .join(SEP);
}

// Text for HTML: the four characters that could end text or an attribute value.
function esc(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// The text of a failure: native calls reject with a plain text, errors of this layer are Error objects.
function failText(error) {
  return error && typeof error.message === 'string' ? error.message : String(error);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Standard base64 to bytes; the native `read` answers its bytes this way.
function b64bytes(text) {
  if (!text) return new Uint8Array(0);
  // The engine's own decoder where it has one: several times faster than atob and a byte loop.
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A file's JSON content, or null when it is missing, empty or does not parse. Fails only when the
// native call itself fails.
async function readJSON(path) {
  const text = await native('readText', { path });
  if (text === null || text === undefined || text === '') return null;
  try {
    return JSON.parse(String(text).replace(/^\uFEFF/, ''));
  } catch {
    return null;
  }
}

function writeText(path, text) {
  return native('writeText', { path, text });
}
