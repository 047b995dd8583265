// The scanner: walks font folders, parses only files that are new or changed since the last scan
// and reuses the stored faces of all others. Files are reached only through the `io` interface
// its host hands it: {sep, readdir(dir), stat(path), reader(path, size)}.
const scanner = (() => {
  const CACHE_VERSION = 4;
  const MAX_DEPTH = 6;
  const PROGRESS_EVERY = 25;
  // Application bundles hold fonts for their own use; they are not the user's fonts.
  const BUNDLE = /\.(?:app|bundle|framework)$/i;
  // Fonts that come with the system never count as newly installed.
  const SYSTEM_PREFIXES = ['/System/', '/usr/share/fonts/'];

  const own = (object, key) => Object.prototype.hasOwnProperty.call(object, key);

  function fontDirs(platform, home) {
    if (platform === 'mac') {
      return [
        '/System/Library/Fonts',
        '/Library/Fonts',
        home + '/Library/Fonts',
        '/System/Library/AssetsV2/com_apple_MobileAsset_Font8',
        '/System/Library/AssetsV2/com_apple_MobileAsset_Font7',
        home + '/Library/Application Support/Adobe/CoreSync/plugins/livetype/.r',
      ];
    }
    if (platform === 'linux') {
      return ['/usr/share/fonts', '/usr/local/share/fonts', home + '/.local/share/fonts', home + '/.fonts'];
    }
    return [];
  }

  // Depth first, in listing order. A font name is taken without a stat; duplicates reachable
  // from two roots are kept, the caller's cache stores them once.
  async function listFonts(io, dirs) {
    const found = [];
    async function walk(dir, depth) {
      let names;
      try {
        names = await io.readdir(dir);
      } catch {
        return;
      }
      for (const name of names) {
        const path = dir + io.sep + name;
        if (fontscan.FONT_EXT.test(name)) {
          found.push(path);
          continue;
        }
        if (depth >= MAX_DEPTH || BUNDLE.test(name)) continue;
        let st;
        try {
          st = await io.stat(path);
        } catch {
          continue;
        }
        if (st && st.dir) await walk(path, depth + 1);
      }
    }
    for (const dir of dirs) await walk(dir, 0);
    return found;
  }

  function toFontFace(p) {
    return {
      ps: p.ps,
      family: p.family,
      familyZh: p.familyZh,
      style: p.style,
      styleZh: p.styleZh,
      weight: p.weight,
      italic: p.italic,
      mono: p.mono,
      variable: p.variable,
      chars: p.chars,
      langs: p.langs,
      open: classify.OPEN_RE.test(p.licenceText),
    };
  }

  // Opens, parses and closes one file; a failing close is ignored.
  async function parseFile(io, path, size) {
    let reader = null;
    try {
      reader = await io.reader(path, size);
      return await fontscan.parseFontFile((offset, length) => reader.read(offset, length), size);
    } finally {
      if (reader && typeof reader.close === 'function') {
        try {
          await reader.close();
        } catch {
          // Nothing to do: the bytes are already read.
        }
      }
    }
  }

  // The cache comes from a file; an entry is reused only when it has the shape this scan writes.
  function reusable(entry, st) {
    return (
      entry !== null &&
      typeof entry === 'object' &&
      entry.size === st.size &&
      entry.mtime === st.mtime &&
      Array.isArray(entry.faces) &&
      entry.faces.every((face) => face !== null && typeof face === 'object' && !Array.isArray(face))
    );
  }

  function validCache(cache) {
    return cache !== null && typeof cache === 'object' && cache.v === CACHE_VERSION && cache.files !== null && typeof cache.files === 'object';
  }

  // Returns {cache, scanned, changed, total, parsed}; never fails because of a file or folder.
  async function scan(io, dirs, cache, progress) {
    const old = validCache(cache) ? cache.files : {};
    const paths = await listFonts(io, dirs);
    const n = paths.length;
    const files = {};
    let parsed = 0;
    for (let i = 1; i <= n; i++) {
      const path = paths[i - 1];
      let st;
      try {
        st = await io.stat(path);
      } catch {
        continue;
      }
      if (!st) continue;
      if (own(old, path) && reusable(old[path], st)) {
        files[path] = old[path];
        continue;
      }
      let faces = [];
      try {
        faces = (await parseFile(io, path, st.size)).map(toFontFace);
      } catch {
        faces = [];
      }
      files[path] = { size: st.size, mtime: st.mtime, faces };
      parsed++;
      if (parsed % PROGRESS_EVERY === 0 && typeof progress === 'function') {
        try {
          await progress(i, n);
        } catch {
          // Progress is only shown; a failing display must not end the scan.
        }
      }
    }

    const changed = parsed > 0 || Object.keys(old).length !== Object.keys(files).length;
    return { cache: { v: CACHE_VERSION, files }, scanned: scanMap(files), changed, total: n, parsed };
  }

  // PostScript name -> scanned face. Design applications list only the static fonts of a family
  // that has both static and variable files, so such a family's instances are left out.
  function scanMap(files) {
    const statics = new Set();
    for (const path of Object.keys(files)) {
      for (const face of files[path].faces) if (!face.variable && face.family) statics.add(face.family);
    }
    const scanned = new Map();
    for (const path of Object.keys(files)) {
      const entry = files[path];
      const mtime = SYSTEM_PREFIXES.some((prefix) => path.startsWith(prefix)) ? 0 : entry.mtime;
      for (const face of entry.faces) {
        if (face.variable && statics.has(face.family)) continue;
        if (!face.ps || typeof face.ps !== 'string' || scanned.has(face.ps)) continue;
        scanned.set(face.ps, { file: path, mtime, ...face });
      }
    }
    return scanned;
  }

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
            const list = await parseFile(io, entry.file, st && st.size);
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

  return { scan, listFonts, fontDirs, loadCoverage, CACHE_VERSION };
})();
