// Coverage bitmaps for the "不缺字" filter: one parse of a family's first scanned file. They are
// kept in memory only, so they are read again, file by file, the first time a list needs them.
const familyCoverage = (() => {
  const own = (object, key) => Object.prototype.hasOwnProperty.call(object, key);

  function lookup(scanned, ps) {
    if (typeof scanned.get === 'function') return scanned.get(ps);
    return own(scanned, ps) ? scanned[ps] : undefined;
  }

  // Family id -> coverage bitmap of its first scanned face. Families of one file (the faces of a
  // collection) share one parse.
  async function loadCoverage(io, fams, scanned) {
    const coverage = new Map();
    const parsedFiles = new Map();
    for (const fam of fams) {
      let entry;
      for (const face of fam.faces) {
        entry = lookup(scanned, face.ps);
        if (entry) break;
      }
      if (!entry || !entry.file) continue;
      try {
        let faces = parsedFiles.get(entry.file);
        if (!faces) {
          faces = (async () => {
            const st = await io.stat(entry.file);
            const list = await fileParse.parseFile(io, entry.file, st && st.size);
            return list.map((face) => ({ ps: face.ps, bmp: face.bmp }));
          })();
          parsedFiles.set(entry.file, faces);
        }
        const list = await faces;
        const face = list.find((f) => f.ps === entry.ps) || list[0];
        if (face) coverage.set(fam.id, face.bmp);
      } catch {
        // The family stays without a bitmap; the others go on.
      }
    }
    return coverage;
  }

  return { loadCoverage };
})();
