// One file opened, parsed and closed: for a file that is new or changed, and for the coverage
// bitmaps, which only a parse of the whole file gives. Files are reached through the host's
// `io.reader(path, size)`; a host whose `io.parseFaces(path, size)` parses off the script thread
// answers the faces itself.
const fileParse = (() => {
  // The reader's several-ranges read, when it has one.
  function rangesOf(reader) {
    return typeof reader.readRanges === 'function' ? (ranges) => reader.readRanges(ranges) : undefined;
  }

  // Opens, parses and closes one file; a failing close is ignored.
  async function parseFile(io, path, size) {
    let reader = null;
    try {
      reader = await io.reader(path, size);
      return await fontscan.parseFontFile((offset, length) => reader.read(offset, length), size, rangesOf(reader));
    } finally {
      await closeReader(reader);
    }
  }

  // Parses a file that is new or changed; keeps the reader open so the scan closes the readers in
  // listing order. A host whose `io.parseFaces` parses off its script thread answers the faces
  // itself, or null to leave the parse here. Never fails.
  async function parseEntry(io, path, st) {
    let reader = null;
    let faces = [];
    try {
      const elsewhere = typeof io.parseFaces === 'function' ? await io.parseFaces(path, st.size) : null;
      if (elsewhere) faces = elsewhere;
      else {
        reader = await io.reader(path, st.size);
        faces = await fontFaces.parseFaces((offset, length) => reader.read(offset, length), st.size, rangesOf(reader));
      }
    } catch {
      faces = [];
    }
    return { entry: { size: st.size, mtime: st.mtime, faces }, parsed: true, reader };
  }

  async function closeReader(reader) {
    if (!reader || typeof reader.close !== 'function') return;
    try {
      await reader.close();
    } catch {
      // Nothing to do: the bytes are already read.
    }
  }

  return { parseFile, parseEntry, closeReader };
})();
