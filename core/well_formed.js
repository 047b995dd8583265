// Text from a font or a file is made well formed before the page uses it: a surrogate without its
// partner (a damaged name record, an escape in a stored file) becomes U+FFFD. The page's encoders
// throw on such text (encodeURIComponent) and the native side refuses it in a message, so one bad
// name could otherwise stop the whole list. The font core's scripts and the panel's are joined
// with this one file (core/ORDER, web/app/ORDER).

const UNPAIRED = /[\ud800-\udfff]/;
const SURROGATES = /[\ud800-\udbff][\udc00-\udfff]|[\ud800-\udfff]/g;

// The text with every unpaired surrogate replaced; a value that is not a text becomes its text, or
// '' when it has none. Never throws.
function wellFormed(value) {
  let text = value;
  if (typeof text !== 'string') {
    try {
      text = value === undefined || value === null ? '' : String(value);
    } catch {
      return '';
    }
  }
  if (typeof text.isWellFormed === 'function' ? text.isWellFormed() : !UNPAIRED.test(text)) return text;
  return text.replace(SURROGATES, (found) => (found.length === 2 ? found : '\ufffd'));
}

// One part of a URL's query, percent-encoded; never throws.
function uriPart(value) {
  return encodeURIComponent(wellFormed(value));
}
