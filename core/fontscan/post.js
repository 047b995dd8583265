// The PostScript table ("post"): only isFixedPitch, to mark monospaced faces.
const postTable = (() => {
  const { u32 } = bytes;
  const MIN_SIZE = 16;

  function read(b) {
    return { mono: u32(b, 12) !== 0 }; // isFixedPitch
  }

  return { read, MIN_SIZE };
})();
