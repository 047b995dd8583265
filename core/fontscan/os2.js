// The OS/2 table: weight class and the italic bit. Both lie in the first 64 bytes, which every
// version of the table has; a shorter table is taken as absent.
const os2Table = (() => {
  const { u16 } = bytes;
  const MIN_SIZE = 64;

  function read(b) {
    return {
      weight: u16(b, 4), // usWeightClass, as stored
      italic: (u16(b, 62) & 1) === 1, // fsSelection bit 0
    };
  }

  return { read, MIN_SIZE };
})();
