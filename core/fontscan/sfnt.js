// The file's outer structure: the collection header ("ttcf") with its face offsets, and each
// face's table directory. Reads go through `source`, which clamps every request to the file size
// (when known) and shares the bytes of a table that several faces of a collection point at.
const sfnt = (() => {
  const { u16, u32, tag } = bytes;
  const EMPTY = new Uint8Array(0);

  // Most faces have fewer tables than this; reading the directory along with the header saves a
  // round trip per face, and a longer directory is simply read again in full.
  const GUESSED_TABLES = 32;
  const HEADER = 12;
  const RECORD = 16;
  // Every face of a collection has its offset and a directory of its own holding at least the
  // name and cmap records, so a file of `size` bytes holds at most (size - 12) / 48 faces.
  const SMALLEST_DIRECTORY = HEADER + 2 * RECORD;

  function toBytes(value, length) {
    let b;
    if (ArrayBuffer.isView(value)) b = new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    else if (value && typeof value.byteLength === 'number') b = new Uint8Array(value);
    else if (Array.isArray(value)) b = Uint8Array.from(value);
    else b = EMPTY;
    return b.length > length ? b.subarray(0, length) : b;
  }

  // A well-formed file costs about its own size in bytes read and records walked; a hostile one
  // (a collection of thousands of overlapping faces, each asking for big tables) could cost far
  // more. Past this budget the remaining faces are left out.
  const BUDGET_PER_BYTE = 4;
  const BUDGET_BASE = 1 << 22;
  // The bytes one file's parse holds at most: the tables of a collection stay in memory until its
  // last face is parsed. Real collections of CJK faces hold a few MiB of the tables read here.
  const HELD_MAX = 64 << 20;

  // `size` is the file size when the caller knows it; without it requests go out as asked.
  // `readRanges` ([[offset, length], ...] -> the bytes of each), when the reader has it, carries
  // the requests gathered by `batch` in one round trip.
  function source(read, size, readRanges) {
    const known = Number.isSafeInteger(size) && size >= 0;
    const shared = new Map();
    const budget = known ? BUDGET_PER_BYTE * size + BUDGET_BASE : Infinity;
    let spent = 0;
    let held = 0;
    let full = false;
    let gathered = null; // requests waiting for the end of `batch`

    function spend(ops) {
      spent += ops;
      if (spent > budget) throw new Error('字体文件结构异常，跳过');
    }

    async function fetch(offset, length) {
      if (known) {
        if (offset >= size) return EMPTY;
        length = Math.min(length, size - offset);
      }
      if (length <= 0) return EMPTY;
      spend(length);
      if (held + length > HELD_MAX) {
        // The face asking is left out, and no further face is started.
        full = true;
        throw new Error('字体文件结构异常，跳过');
      }
      held += length;
      if (gathered) return toBytes(await new Promise((resolve, reject) => gathered.push({ offset, length, resolve, reject })), length);
      return toBytes(await read(offset, length), length);
    }

    // Runs `begin`, which starts reads without waiting for them; the reads it starts go out
    // together in one request. Returns what `begin` returns.
    function batch(begin) {
      if (gathered || typeof readRanges !== 'function') return begin();
      const list = (gathered = []);
      try {
        return begin();
      } finally {
        gathered = null;
        if (list.length) {
          const ranges = list.map((r) => [r.offset, r.length]);
          Promise.resolve()
            .then(() => (ranges.length === 1 ? Promise.resolve(read(ranges[0][0], ranges[0][1])).then((b) => [b]) : readRanges(ranges)))
            .then(
              (parts) => list.forEach((r, i) => r.resolve(parts && parts[i])),
              (error) => list.forEach((r) => r.reject(error)),
            );
        }
      }
    }

    // Whole tables are cached by their extent: the faces of a collection often share one.
    function table(offset, length) {
      const key = offset + ':' + length;
      let pending = shared.get(key);
      if (!pending) {
        pending = fetch(offset, length);
        shared.set(key, pending);
        // A failed read is not cached as a success, but it is not retried either: the same
        // request would fail the same way.
        pending.catch(() => {});
      }
      return pending;
    }

    return {
      fetch,
      batch,
      table,
      spend,
      left: () => (full ? 0 : Math.max(0, budget - spent)),
      // The bytes a table's read would cover in this file.
      extent: (t) => (known ? Math.min(t.length, Math.max(0, size - t.offset)) : t.length),
      size: known ? size : Infinity,
      memo: new Map(),
    };
  }

  // Face offsets of the file: one face at 0, or the collection's list. Fails with the reader's
  // error, or for web-font data.
  async function faceOffsets(src) {
    const head = await src.fetch(0, HEADER + RECORD * GUESSED_TABLES);
    const magic = tag(head, 0);
    if (magic === 'wOFF' || magic === 'wOF2') throw new Error('网页字体格式，跳过');
    if (magic !== 'ttcf') return { offsets: [0], head };
    let n = u32(head, 8);
    // A corrupt count must not turn into a read of gigabytes or a million face parses.
    if (src.size !== Infinity) n = Math.min(n, Math.max(0, Math.floor((src.size - HEADER) / (4 + SMALLEST_DIRECTORY))));
    const list = HEADER + 4 * n <= head.length ? head.subarray(HEADER) : await src.fetch(HEADER, 4 * n);
    const offsets = new Array(n);
    for (let i = 0; i < n; i++) offsets[i] = u32(list, 4 * i);
    return { offsets, head: null };
  }

  // The tables the parser reads, by their tag read as a big-endian u32.
  const WANTED = new Map(['name', 'cmap', 'OS/2', 'post', 'fvar'].map((t) => [u32(Uint8Array.from(t, (c) => c.charCodeAt(0)), 0), t]));

  // Table directory of the face at `offset`: tag -> {offset, length} for the tables the parser
  // reads; a later record with the same tag replaces an earlier one.
  async function tables(src, offset, head) {
    let b = head || (await src.fetch(offset, HEADER + RECORD * GUESSED_TABLES));
    const numTables = u16(b, 4);
    let at = HEADER;
    if (HEADER + RECORD * numTables > b.length && b.length === HEADER + RECORD * GUESSED_TABLES) {
      b = await src.fetch(offset + HEADER, RECORD * numTables);
      at = 0;
    }
    src.spend(Math.min(numTables, b.length / RECORD));
    const dir = new Map();
    for (let i = 0; i < numTables; i++) {
      const r = at + RECORD * i;
      if (r >= b.length) break;
      const wanted = WANTED.get(u32(b, r));
      if (wanted) dir.set(wanted, { offset: u32(b, r + 8), length: u32(b, r + 12) });
    }
    return dir;
  }

  return { source, faceOffsets, tables, EMPTY };
})();
