// The font file parser: turns one font file into face descriptions without loading the file.
// Bytes come only through the asynchronous `read(offset, length)` callback: the header, the table
// directory and the name, cmap, OS/2, post and fvar tables, nothing else.
const fontscan = (() => {
  const FONT_EXT = /\.(?:ttf|otf|ttc|otc)$/i;
  // Faces of a collection parsed at the same time; each waits on a few reads of its own.
  const FACES_AT_ONCE = 8;

  function noTable() {
    return new Error('缺少 name 或 cmap 表');
  }

  // A table longer than any real one of its kind is read as far as nothing: a hostile directory
  // could otherwise have a sparse file of gigabytes read whole into memory.
  function tooLong() {
    return new Error('字体表过大，跳过');
  }

  // The walk of a cmap shared by several faces of a collection is done once.
  function coverage(src, t) {
    const key = 'cmap:' + t.offset + ':' + t.length;
    let pending = src.memo.get(key);
    if (!pending) {
      pending = src.table(t.offset, t.length).then((b) => {
        const { bmp, chars, visits } = cmapTable.walk(b, src.left());
        src.spend(visits);
        return { bmp, chars, langs: langs.langTest(bmp) };
      });
      pending.catch(() => {});
      src.memo.set(key, pending);
    }
    return pending;
  }

  function sized(src, t, min) {
    return t && t.length >= min ? src.table(t.offset, min) : null;
  }

  async function parseFace(src, offset, head) {
    const dir = await sfnt.tables(src, offset, head);
    const name = dir.get('name');
    const cmap = dir.get('cmap');
    if (!name || !cmap) throw noTable();
    if (src.extent(name) > nameTable.MAX_SIZE || src.extent(cmap) > cmapTable.MAX_SIZE) throw tooLong();
    const found = dir.get('fvar');
    const fvar = found && src.extent(found) <= fvarTable.MAX_SIZE ? found : null;
    // The reads go out together, in one request where the reader allows.
    const [nameBytes, cover, os2Bytes, postBytes, fvarBytes] = await Promise.all(
      src.batch(() => [
        src.table(name.offset, name.length),
        coverage(src, cmap),
        sized(src, dir.get('OS/2'), os2Table.MIN_SIZE),
        sized(src, dir.get('post'), postTable.MIN_SIZE),
        // A failing fvar read leaves the face under the file's own names.
        fvar ? src.table(fvar.offset, fvar.length).catch(() => null) : null,
      ]),
    );
    // Records and instances are walked per face even where faces share the table.
    src.spend(nameBytes.length / 12 + (fvarBytes ? bytes.u16(fvarBytes, 12) : 0));
    const names = nameTable.names(nameBytes);
    const os2 = os2Bytes ? os2Table.read(os2Bytes) : { weight: 400, italic: false };
    const face = {
      family: names.family,
      style: names.style,
      ps: names.ps,
      familyZh: names.familyZh,
      styleZh: names.styleZh,
      licenceText: names.licenceText,
      weight: os2.weight,
      italic: os2.italic,
      mono: postBytes ? postTable.read(postBytes).mono : false,
      variable: Boolean(found),
      chars: cover.chars,
      langs: cover.langs.slice(),
      bmp: cover.bmp,
    };
    const list = fvarBytes ? fvarTable.instances(fvarBytes, names) : [];
    if (!list.length) return [face];
    return list.map((inst) => ({ ...face, ps: inst.ps, style: inst.style, styleZh: inst.styleZh, weight: inst.weight, langs: face.langs.slice() }));
  }

  // A face that fails for any reason is left out; the list may come back empty. The call itself
  // fails only when the header or the collection's offset list cannot be read, or for web fonts.
  // `size`, when given, bounds every request and the collection's face count; `readRanges`, when
  // given, reads several ranges in one request ([[offset, length], ...] -> the bytes of each).
  async function parseFontFile(read, size, readRanges) {
    const src = sfnt.source(read, size, readRanges);
    const { offsets, head } = await sfnt.faceOffsets(src);
    const results = new Array(offsets.length);
    const seen = new Map();
    const one = (offset) => {
      // A collection may list one face twice; its tables are parsed once.
      let pending = seen.get(offset);
      if (!pending) {
        pending = parseFace(src, offset, head).catch(() => []);
        seen.set(offset, pending);
      }
      return pending;
    };
    // Once the budget is spent every further face would fail the same way.
    for (let i = 0; i < offsets.length && src.left() > 0; i += FACES_AT_ONCE) {
      const batch = offsets.slice(i, i + FACES_AT_ONCE);
      // The table directories of these faces are read in one request.
      const done = await Promise.all(src.batch(() => batch.map(one)));
      for (let j = 0; j < done.length; j++) results[i + j] = done[j];
    }
    return results.filter(Boolean).flat();
  }

  return { parseFontFile, LANG_TESTS: langs.LANG_TESTS, FONT_EXT };
})();
