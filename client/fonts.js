// The font catalogue: scans the system font folders and the user's enabled folders, keeps the scan
// cache file (scan_cache.js), builds the family list the panel shows and marks the families that
// come from the user's folders. Folder fonts are never installed; they are previewed through the
// asset protocol (font_preview.js) and activated for the session only when used
// (font_activation.js).

// The current family list, scan map (PostScript name -> scanned face) and PostScript name -> family.
let fams = [];
let scanned = new Map();
let famOf = new Map();
// The load in progress; later callers share it.
let scanning = null;
// "added" counts new family ids against the previous list, so the first load of the run adds none.
let loadedOnce = false;

// The user's folders as the settings hold them; entries without a usable path are skipped.
function fontFolders() {
  const folders = Array.isArray(settings.folders) ? settings.folders : [];
  return folders.filter(usableFolder);
}

function usableFolder(folder) {
  return Boolean(folder) && typeof folder.path === 'string' && folder.path !== '';
}

function enabledFolders() {
  return fontFolders().filter((folder) => folder.on === true);
}

// A folder holds every path that begins with its path, trailing separators dropped, plus "/".
function folderPrefix(folder) {
  return folder.path.replace(/[/\\]+$/, '') + '/';
}

function inFolder(file, folder) {
  return typeof file === 'string' && file.startsWith(folderPrefix(folder));
}

// The system's font folders (the default folders of the scan) hold installed fonts: every program
// sees them, so a file there is no folder font, whatever user folder also lists it.
let systemPrefixes = null;

function systemFontFile(file) {
  if (!info) return false;
  if (!systemPrefixes) systemPrefixes = QLCore.scanner.fontDirs(info.platform, info.home).map((dir) => dir.replace(/\/+$/, '') + '/');
  return systemPrefixes.some((prefix) => file.startsWith(prefix));
}

// The first enabled folder that holds the file; a file outside all of them, or installed by the
// system, is not a folder font. Asked for every face at each load, so it walks the settings
// without making lists.
function folderOf(file) {
  if (typeof file !== 'string' || systemFontFile(file)) return null;
  const folders = Array.isArray(settings.folders) ? settings.folders : [];
  for (const folder of folders) {
    if (usableFolder(folder) && folder.on === true && inFolder(file, folder)) return folder;
  }
  return null;
}

// The files this program activated for the session. A value of the wrong type in "client.json"
// starts an empty list, which the next save writes.
function activeList() {
  if (!Array.isArray(settings.active)) settings.active = [];
  return settings.active;
}

function addActive(path) {
  const active = activeList();
  if (!active.includes(path)) active.push(path);
}

function loadFonts(force) {
  if (!scanning) {
    const load = runLoad(Boolean(force));
    scanning = load;
    const forget = () => {
      if (scanning === load) scanning = null;
    };
    load.then(forget, forget);
  }
  return scanning;
}

async function runLoad(force) {
  const started = Date.now();
  const cacheFile = join(shared, SCAN_CACHE_NAME);
  // A missing, unreadable or broken cache only makes every file count as new. The folders are
  // listed while it is read.
  statCache.clear();
  let cacheRead = started;
  let rewrite = false;
  // A write still waiting goes first, so the file read is the latest cache.
  const read = force ? Promise.resolve({ cache: null, current: true }) : scanCacheSettled().then(() => readScanCache(cacheFile));
  const cache = read.then((got) => {
    cacheRead = Date.now();
    rewrite = !got.current;
    return got.cache;
  });
  const { scanner, families } = QLCore;
  // The scan worker loads while the folders are listed.
  parseWorker();
  const dirs = scanner.fontDirs(info.platform, info.home).concat(enabledFolders().map((folder) => folder.path));
  let result;
  try {
    result = await scanner.scan(io, dirs, cache, (i, n) => {
      event('progress', { i, n, text: '正在读取字体文件 ' + i + ' / ' + n });
    });
  } finally {
    releaseParseWorkers();
  }
  const scannedAt = Date.now();
  // The host font list of the scan map and its families, in one walk, in slices of the thread's
  // time; the panel sees the old list until the new one is whole and marked.
  const list = await families.familiesOfScanInTurns(result.scanned);
  await families.slices().turn();
  const before = new Set(fams.map((fam) => fam.id));
  scanned = result.scanned;
  fams = list;
  famOf = familyIndex(fams);
  coverage = null;
  markExt();
  // After the merge: the write's delay runs from here, so its encoding never falls between the
  // merge's slices.
  if (result.changed || rewrite) saveScanCache(cacheFile, result.cache);
  const added = loadedOnce ? fams.filter((fam) => !before.has(fam.id)).length : 0;
  loadedOnce = true;
  const mergedAt = Date.now();
  await buildPreview();
  const done = Date.now();

  console.log(
    '字体：文件 ' + result.total + ' 个（新解析 ' + result.parsed + '），家族 ' + fams.length + ' 个，' + (done - started) + ' ms',
  );
  // Where the load's time went, for whoever tunes it; debug level stays out of the page log.
  if (typeof console.debug === 'function') console.debug(
    '字体载入分段：读缓存 ' + (cacheRead - started) + ' ms，扫描 ' + (scannedAt - cacheRead) + ' ms，合并 ' + (mergedAt - scannedAt) +
      ' ms，预览规则 ' + (done - mergedAt) + ' ms',
  );
  return { fams, added };
}

// PostScript name -> family of `list`, made at its first use (an apply) rather than at every load:
// tens of thousands of faces are not worth indexing before the list is shown.
function familyIndex(list) {
  let map = null;
  const built = () => {
    if (!map) {
      map = new Map();
      for (const fam of list) for (const face of fam.faces) map.set(face.ps, fam);
    }
    return map;
  };
  return {
    get: (ps) => built().get(ps),
    has: (ps) => built().has(ps),
  };
}

// Marks each family with files in an enabled folder: `ext`, and `on` when all those files are
// active (`off` the opposite). Returns family id -> `on` for the marked families.
function markExt() {
  const active = new Set(activeList());
  // Family ids come from font files, so "__proto__" must stay an ordinary key.
  const marks = Object.create(null);
  // The prefixes once, not the folder list again for each of tens of thousands of files.
  const prefixes = enabledFolders().map(folderPrefix);
  const inEnabled = (file) => typeof file === 'string' && prefixes.some((prefix) => file.startsWith(prefix)) && !systemFontFile(file);
  for (const fam of fams) {
    const own = prefixes.length ? fam.files.filter(inEnabled) : [];
    if (!own.length) {
      delete fam.ext;
      delete fam.on;
      delete fam.off;
      continue;
    }
    const on = own.every((file) => active.has(file));
    fam.ext = true;
    fam.on = on;
    fam.off = !on;
    marks[fam.id] = on;
  }
  return marks;
}

function pushExt() {
  event('extState', markExt());
}

// What the design-application scripts need to find a font whose PostScript name they changed.
function hintOf(ps) {
  const face = scanned.get(ps);
  const text = (key) => (face && typeof face[key] === 'string' ? face[key] : '');
  return { family: text('family'), familyZh: text('familyZh'), style: text('style'), styleZh: text('styleZh') };
}
