// The scan cache file "client-scan-cache.json": its two forms, reading it, and writing it in order
// without holding up the load that asked for the write.

const SCAN_CACHE_NAME = 'client-scan-cache.json';

// The scan cache file. Version 4 is the scanner's cache as it is: {"v":4,"files":{path: {size,
// mtime, faces: [{ps, family, familyZh, style, styleZh, weight, italic, mono, variable, chars,
// langs, open}]}}}. Version 6, the form written now, holds the same content in columns: about a
// third of the size and several times faster to parse, as tens of thousands of faces are read at
// every start:
//   {"v":6,
//    "texts": [...],        every distinct family, familyZh, style and styleZh value, once
//    "langs": [[...], ...], every distinct language list, once
//    "dirs":  [...],        every distinct folder part of a path, up to and including its last "/" or "\"
//    "files": {"dir": [...], "name": [...], "size": [...], "mtime": [...], "faces": [...]},
//    "faces": {"ps": [...], "family": [...], "familyZh": [...], "style": [...], "styleZh": [...],
//              "weight": [...], "flags": [...], "chars": [...], "langs": [...]}}
// Each column of "files" has one value a file, in scan order: the path is dirs[dir] + name, and
// "faces" counts the file's faces. The columns of "faces" hold the faces file after file, each
// file's in parser order: family to styleZh index "texts", langs indexes "langs", and flags sum
// italic 1, mono 2, variable 4, open 8. Every character outside ASCII is written as a \u escape:
// ASCII text crosses into the page as one byte a character, well over twice as fast.
// The number counts the rules the stored faces were made by as well: version 6 names are read
// from older Chinese codes as their records say, so a version 5 file is read as an old form (its
// files parsed again) and written anew.
const SCAN_CACHE_PACKED = 6;
const FACE_FLAGS = [['italic', 1], ['mono', 2], ['variable', 4], ['open', 8]];

// The scanner's cache in the packed form.
function packScanCache(cache) {
  const texts = [];
  const textAt = new Map();
  const text = (value) => {
    let at = textAt.get(value);
    if (at === undefined) {
      at = texts.length;
      texts.push(value);
      textAt.set(value, at);
    }
    return at;
  };
  const langs = [];
  const langsAt = new Map();
  const dirs = [];
  const dirAt = new Map();
  const files = { dir: [], name: [], size: [], mtime: [], faces: [] };
  const faces = { ps: [], family: [], familyZh: [], style: [], styleZh: [], weight: [], flags: [], chars: [], langs: [] };
  for (const path of Object.keys(cache.files)) {
    const entry = cache.files[path];
    const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1;
    const dir = path.slice(0, cut);
    let d = dirAt.get(dir);
    if (d === undefined) {
      d = dirs.length;
      dirs.push(dir);
      dirAt.set(dir, d);
    }
    files.dir.push(d);
    files.name.push(path.slice(cut));
    files.size.push(entry.size);
    files.mtime.push(entry.mtime);
    files.faces.push(entry.faces.length);
    for (const face of entry.faces) {
      const key = JSON.stringify(face.langs);
      let l = langsAt.get(key);
      if (l === undefined) {
        l = langs.length;
        langs.push(face.langs);
        langsAt.set(key, l);
      }
      let flags = 0;
      for (const [name, bit] of FACE_FLAGS) if (face[name]) flags |= bit;
      faces.ps.push(face.ps);
      faces.family.push(text(face.family));
      faces.familyZh.push(text(face.familyZh));
      faces.style.push(text(face.style));
      faces.styleZh.push(text(face.styleZh));
      faces.weight.push(face.weight);
      faces.flags.push(flags);
      faces.chars.push(face.chars);
      faces.langs.push(l);
    }
  }
  return { v: SCAN_CACHE_PACKED, texts, langs, dirs, files, faces };
}

// The scanner's cache of a packed file's content; null when anything in it is out of shape, so
// that a broken file only makes every file count as new.
function unpackScanCache(stored) {
  const isList = Array.isArray;
  const { texts, langs, dirs, files: f, faces: g } = stored;
  if (!isList(texts) || !isList(langs) || !isList(dirs) || !f || typeof f !== 'object' || !g || typeof g !== 'object') return null;
  const n = isList(f.faces) ? f.faces.length : -1;
  if (n < 0 || ![f.dir, f.name, f.size, f.mtime].every((column) => isList(column) && column.length === n)) return null;
  let m = 0;
  for (let i = 0; i < n; i++) {
    const count = f.faces[i];
    if (!Number.isInteger(count) || count < 0) return null;
    m += count;
  }
  const columns = [g.ps, g.family, g.familyZh, g.style, g.styleZh, g.weight, g.flags, g.chars, g.langs];
  if (!columns.every((column) => isList(column) && column.length === m)) return null;
  const indexes = (column, size) => {
    for (let k = 0; k < column.length; k++) {
      const at = column[k];
      if (!Number.isInteger(at) || at < 0 || at >= size) return false;
    }
    return true;
  };
  if (!indexes(f.dir, dirs.length) || !indexes(g.flags, 16) || !indexes(g.langs, langs.length)) return null;
  if (![g.family, g.familyZh, g.style, g.styleZh].every((column) => indexes(column, texts.length))) return null;

  const files = {};
  const { ps, family, familyZh, style, styleZh, weight, flags, chars } = g;
  const langsOf = g.langs;
  let k = 0;
  for (let i = 0; i < n; i++) {
    const dir = dirs[f.dir[i]];
    const name = f.name[i];
    if (typeof dir !== 'string' || typeof name !== 'string') return null;
    const path = dir + name;
    // Paths come from the file; no name may reach an object's prototype.
    if (path === '__proto__') return null;
    const faces = new Array(f.faces[i]);
    for (let j = 0; j < faces.length; j++, k++) {
      const bits = flags[k];
      faces[j] = {
        ps: ps[k],
        family: texts[family[k]],
        familyZh: texts[familyZh[k]],
        style: texts[style[k]],
        styleZh: texts[styleZh[k]],
        weight: weight[k],
        italic: (bits & 1) !== 0,
        mono: (bits & 2) !== 0,
        variable: (bits & 4) !== 0,
        chars: chars[k],
        langs: langs[langsOf[k]],
        open: (bits & 8) !== 0,
      };
    }
    files[path] = { size: f.size[i], mtime: f.mtime[i], faces };
  }
  return { v: QLCore.scanner.CACHE_VERSION, files };
}

// The scan cache file's content as the scanner takes it, or null when it is missing, empty, not
// JSON or broken (a failed read counts as none too). `current` tells whether it is in the form this
// build writes; a cache in an older form is written again once.
async function readScanCache(file) {
  let text;
  try {
    text = await native('readText', { path: file });
  } catch {
    return { cache: null, current: true };
  }
  if (typeof text !== 'string' || text === '') return { cache: null, current: true };
  let stored;
  try {
    stored = JSON.parse(text.replace(/^\uFEFF/, ''));
  } catch {
    return { cache: null, current: true };
  }
  if (stored !== null && typeof stored === 'object' && stored.v === SCAN_CACHE_PACKED) return { cache: unpackScanCache(stored), current: true };
  return { cache: stored, current: false };
}

// The text of the scan cache file, in the packed form.
function scanCacheText(cache) {
  return JSON.stringify(packScanCache(cache)).replace(/[\u0080-\uffff]+/g, (run) => {
    let out = '';
    for (let i = 0; i < run.length; i++) out += '\\u' + run.charCodeAt(i).toString(16).padStart(4, '0');
    return out;
  });
}

// Cache writes are not awaited by the load: each starts a moment later, once the load's answer and
// the first rows have gone out (encoding tens of thousands of faces takes a while), and they go out
// one after the other. A write that a newer cache replaces before it starts is skipped, so an older
// cache never lands after a newer one.
const SCAN_CACHE_SAVE_DELAY = 500;
let scanCacheTurn = 0;
let scanCacheSaved = Promise.resolve();
let scanCacheNow = null;

function saveScanCache(file, cache) {
  const turn = ++scanCacheTurn;
  // A write still waiting is replaced: let it go on at once to find that out.
  if (scanCacheNow) scanCacheNow();
  let start;
  const due = new Promise((resolve) => {
    start = resolve;
  });
  const timer = setTimeout(start, SCAN_CACHE_SAVE_DELAY);
  scanCacheNow = () => {
    clearTimeout(timer);
    start();
  };
  scanCacheSaved = Promise.all([scanCacheSaved, due])
    .then(() => {
      if (turn !== scanCacheTurn) return undefined;
      scanCacheNow = null;
      return writeText(file, scanCacheText(cache));
    })
    // A failed write is ignored; the next changed scan writes again.
    .catch(() => {});
}

// Settles once every cache write asked for so far has landed or failed; a waiting one starts now.
function scanCacheSettled() {
  if (scanCacheNow) scanCacheNow();
  return scanCacheSaved;
}
