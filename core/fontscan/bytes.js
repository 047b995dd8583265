// Big-endian field readers over the bytes a read returned. A read may come back short, so every
// getter checks its range and a field beyond the bytes reads as 0: a truncated table yields
// zeros, never an exception.
const bytes = (() => {
  function u16(b, o) {
    return o >= 0 && o + 2 <= b.length ? (b[o] << 8) | b[o + 1] : 0;
  }

  function i16(b, o) {
    const v = u16(b, o);
    return v & 0x8000 ? v - 0x10000 : v;
  }

  function u32(b, o) {
    return o >= 0 && o + 4 <= b.length ? ((b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]) >>> 0 : 0;
  }

  function i32(b, o) {
    return u32(b, o) | 0;
  }

  // Four bytes read as four characters, one per byte.
  function tag(b, o) {
    return String.fromCharCode(b[o] | 0, b[o + 1] | 0, b[o + 2] | 0, b[o + 3] | 0);
  }

  // Overflow-safe: offset and length are non-negative integers below 2^53.
  function fits(offset, length, size) {
    return offset <= size && length <= size - offset;
  }

  return { u16, i16, u32, i32, tag, fits };
})();
