// The scanner: walks font folders, parses only files that are new or changed since the last scan
// and reuses the stored faces of all others. Files are reached only through the `io` interface
// its host hands it: {sep, readdir(dir), stat(path), reader(path, size)}, and optionally
// folderId(path) (the real folder a path leads to), knownStat(path) (a stat the host already
// holds), and parseFaces(path, size) or manyParser() where the host parses elsewhere.
const scanner = (() => {
  const CACHE_VERSION = 4;
  const MAX_DEPTH = 6;
  const PROGRESS_EVERY = 25;
  // Files examined at once by a scan. Each costs a few round trips to the host, which answers
  // many at once far better than one after the other.
  const READ_AHEAD = 32;
  // Files handed at once to a host that parses elsewhere, and batches handed over ahead of the one
  // being taken: enough to keep several parsers busy while the scan takes the answers in order.
  const BATCH_FILES = 64;
  const BATCHES_AHEAD = 16;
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
  // from two roots are kept, the caller's cache stores them once. Within one root each real folder
  // is walked once: a host whose `io.folderId(path)` names the folder a path leads to (links
  // followed) lets a link back up the tree, or a second link to a folder already walked, add
  // nothing. Which path walks a folder is decided strictly in walk order; the listings and
  // sub-folder stats are still asked for ahead, as each is a round trip to the host.
  async function listFonts(io, dirs) {
    const idOf = typeof io.folderId === 'function'
      ? (path) => Promise.resolve().then(() => io.folderId(path)).then((id) => (typeof id === 'string' && id ? id : path), () => path)
      : (path) => Promise.resolve(path);
    const listings = new Map(); // path -> promise of its names ([] when it cannot be listed)
    const subs = new Map(); // path -> promise of the folder's id, or null for no folder to enter
    const fetched = new Set(); // ids whose listing was asked for ahead, under some path
    const listing = (dir) => {
      let names = listings.get(dir);
      if (!names) {
        names = Promise.resolve().then(() => io.readdir(dir)).then((list) => list, () => []);
        listings.set(dir, names);
      }
      return names;
    };
    // The folder a name below `dir` leads to, or null: a font name, a bundle, the last level, a
    // failing stat or a file.
    const subOf = (dir, name, depth) => {
      const path = dir + io.sep + name;
      if (fontscan.FONT_EXT.test(name) || depth >= MAX_DEPTH || BUNDLE.test(name)) return null;
      let sub = subs.get(path);
      if (!sub) {
        sub = Promise.resolve()
          .then(() => io.stat(path))
          .then((st) => (st && st.dir ? idOf(path) : null), () => null);
        subs.set(path, sub);
      }
      return sub;
    };
    // Asks for the listings below `dir` ahead of the walk, each real folder's once.
    const ahead = (dir, id, depth) => {
      if (fetched.has(id)) return;
      fetched.add(id);
      listing(dir).then((names) => {
        for (const name of names) {
          const sub = subOf(dir, name, depth);
          if (sub) sub.then((subId) => subId !== null && ahead(dir + io.sep + name, subId, depth + 1));
        }
      });
    };
    async function walk(dir, depth, walked, found) {
      const names = await listing(dir);
      for (const name of names) {
        const path = dir + io.sep + name;
        if (fontscan.FONT_EXT.test(name)) {
          found.push(path);
          continue;
        }
        const sub = subOf(dir, name, depth);
        const id = sub ? await sub : null;
        if (id === null || walked.has(id)) continue;
        walked.add(id);
        await walk(path, depth + 1, walked, found);
      }
    }
    const rootIds = dirs.map(idOf);
    rootIds.forEach((id, k) => id.then((rootId) => ahead(dirs[k], rootId, 0)));
    const found = [];
    for (let k = 0; k < dirs.length; k++) await walk(dirs[k], 0, new Set([await rootIds[k]]), found);
    return found;
  }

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
      if (reader && typeof reader.close === 'function') {
        try {
          await reader.close();
        } catch {
          // Nothing to do: the bytes are already read.
        }
      }
    }
  }

  // The longest text the parser makes: a name record holds at most 65,535 bytes, and an instance's
  // PostScript name joins two of them.
  const TEXT_MAX = 1 << 17;
  const LANG_KEYS = new Set(Object.keys(fontscan.LANG_TESTS));
  const LANG_COUNT = LANG_KEYS.size;

  // Well formed too: the parser makes every text so, and a stored name with an unpaired surrogate
  // (a cache written before that rule) has its file parsed again.
  function isText(value) {
    return typeof value === 'string' && value.length <= TEXT_MAX && wellFormed(value) === value;
  }

  function isLangs(list) {
    if (!Array.isArray(list) || list.length > LANG_COUNT) return false;
    for (let i = 0; i < list.length; i++) if (!LANG_KEYS.has(list[i])) return false;
    return true;
  }

  // A stored face as the parser makes it: every member of its type, within what a font file holds.
  function isFace(face) {
    return face !== null && typeof face === 'object' && !Array.isArray(face) &&
      isText(face.ps) && isText(face.family) && isText(face.familyZh) && isText(face.style) && isText(face.styleZh) &&
      Number.isInteger(face.weight) && face.weight >= 0 && face.weight <= 0xffff &&
      typeof face.italic === 'boolean' && typeof face.mono === 'boolean' && typeof face.variable === 'boolean' &&
      typeof face.open === 'boolean' && Number.isSafeInteger(face.chars) && face.chars >= 0 && isLangs(face.langs);
  }

  // The cache comes from a file; an entry is reused only when every member has the type and size
  // this scan writes, else the file counts as new, is parsed again and the cache written anew.
  // Plain loops: at start-up this runs once over tens of thousands of faces, before the engine has
  // compiled it, where every callback costs.
  function reusable(entry, st) {
    if (entry === null || typeof entry !== 'object' || entry.size !== st.size || entry.mtime !== st.mtime) return false;
    const faces = entry.faces;
    if (!Array.isArray(faces)) return false;
    for (let i = 0; i < faces.length; i++) if (!isFace(faces[i])) return false;
    return true;
  }

  // The old cache's entry for a path, or undefined.
  function oldEntry(old, path) {
    const entry = old[path];
    return entry !== undefined && own(old, path) ? entry : undefined;
  }

  function validCache(cache) {
    return cache !== null && typeof cache === 'object' && cache.v === CACHE_VERSION && cache.files !== null && typeof cache.files === 'object';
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

  // Returns {cache, scanned, changed, total, parsed}; never fails because of a file or folder.
  //
  // Each file costs a few round trips to the host's file methods, so up to READ_AHEAD files are
  // examined at once while the results are taken strictly in listing order: the cache, the counts
  // and the progress calls are those of a scan that waits on every file. Whether a file needs a
  // parse is decided in listing order too, and no parse past the next progress call starts before
  // that call has finished, so progress still sees exactly the files parsed up to its position.
  // `cache` may also be a promise of it: the folders are listed while it is still being read.
  async function scan(io, dirs, cache, progress) {
    const paths = await listFonts(io, dirs);
    const stored = await cache;
    const old = validCache(stored) ? stored.files : {};
    const n = paths.length;
    const report = typeof progress === 'function';
    const files = {};
    let parsed = 0;

    const outcomes = new Array(n);
    let decided = Promise.resolve();
    let ordinal = 0; // parses decided so far
    let allowance = report ? PROGRESS_EVERY : Infinity; // parses that may start before the next progress call ends
    const held = []; // {ordinal, start} of parses waiting for the allowance, in listing order

    function launch(k) {
      const path = paths[k];
      const stat = Promise.resolve()
        .then(() => io.stat(path))
        .then((st) => st || null, () => null);
      // The decision is wrapped so that `decided` does not wait for the parse itself.
      const decision = decided
        .then(() => stat)
        .then((st) => {
          if (!st) return { outcome: null };
          const entry = oldEntry(old, path);
          if (entry !== undefined && reusable(entry, st)) return { outcome: { entry, parsed: false } };
          const mine = ordinal++;
          if (mine < allowance) return { outcome: parseEntry(io, path, st) };
          return { outcome: new Promise((resolve) => held.push({ ordinal: mine, start: () => resolve(parseEntry(io, path, st)) })) };
        });
      decided = decision;
      outcomes[k] = decision.then((d) => d.outcome);
    }

    // Files whose stat the host already holds (from the listing) and whose cache entry still fits
    // are taken over at once, without a promise each: at start-up that is nearly every file, and
    // tens of thousands of chained promises cost more than the rest of the scan together.
    // A host that parses elsewhere (`io.manyParser()` answers its parse of many files, or null)
    // is handed the other files whose stat it holds in batches, in listing order, and they are
    // taken as each batch comes back.
    const known = typeof io.knownStat === 'function' ? io.knownStat : null;
    let many = null;
    if (typeof io.manyParser === 'function') {
      try {
        many = await io.manyParser();
      } catch {
        many = null;
      }
      if (typeof many !== 'function') many = null;
    }
    const kept = new Array(n);
    const batchOf = many ? new Int32Array(n).fill(-1) : null;
    const batches = []; // [{items: [{path, size}], stats, answer}]
    const slow = [];
    for (let k = 0; k < n; k++) {
      const st = known ? known(paths[k]) : null;
      const entry = st ? oldEntry(old, paths[k]) : undefined;
      if (entry !== undefined && reusable(entry, st)) kept[k] = entry;
      else if (many && st && !st.dir) {
        let batch = batches[batches.length - 1];
        if (!batch || batch.items.length >= BATCH_FILES) batches.push((batch = { items: [], stats: [], answer: null }));
        batchOf[k] = batches.length - 1;
        batch.items.push({ path: paths[k], size: st.size });
        batch.stats.push(st);
      } else slow.push(k);
    }
    let batchNext = 0; // the next batch to hand over
    // Each batch's answer: one entry a file, the faces, false (cannot be parsed) or null (parse
    // it here). A batch that fails whole leaves its files to be parsed here.
    const batchAnswer = (b) => {
      while (batchNext < batches.length && batchNext <= b + BATCHES_AHEAD) {
        const batch = batches[batchNext++];
        batch.answer = Promise.resolve()
          .then(() => many(batch.items))
          .then((list) => (Array.isArray(list) ? list : []), () => []);
      }
      return batches[b].answer;
    };
    const batchPlace = new Int32Array(batches.length); // files of each batch taken so far

    let next = 0; // the next file of `slow` to launch
    let waited = 0; // files of `slow` taken so far
    for (let i = 1; i <= n; i++) {
      if (kept[i - 1]) {
        files[paths[i - 1]] = kept[i - 1];
        continue;
      }
      if (batchOf && batchOf[i - 1] >= 0) {
        const b = batchOf[i - 1];
        const at = batchPlace[b]++;
        const st = batches[b].stats[at];
        const answer = (await batchAnswer(b))[at];
        let faces;
        if (Array.isArray(answer)) faces = answer;
        else if (answer === false) faces = [];
        else {
          // The host left this file to be parsed here.
          const here = await parseEntry({ ...io, parseFaces: null }, paths[i - 1], st);
          await closeReader(here.reader);
          faces = here.entry.faces;
        }
        if (at === batches[b].items.length - 1) batches[b] = null;
        files[paths[i - 1]] = { size: st.size, mtime: st.mtime, faces };
      } else {
        while (next < slow.length && next < waited + READ_AHEAD) launch(slow[next++]);
        waited++;
        const outcome = await outcomes[i - 1];
        outcomes[i - 1] = undefined;
        if (!outcome) continue;
        files[paths[i - 1]] = outcome.entry;
        if (!outcome.parsed) continue;
        await closeReader(outcome.reader);
      }
      parsed++;
      if (report && parsed % PROGRESS_EVERY === 0) {
        try {
          await progress(i, n);
        } catch {
          // Progress is only shown; a failing display must not end the scan.
        }
        allowance += PROGRESS_EVERY;
        while (held.length && held[0].ordinal < allowance) held.shift().start();
      }
    }

    const changed = parsed > 0 || Object.keys(old).length !== Object.keys(files).length;
    return { cache: { v: CACHE_VERSION, files }, scanned: await scanMap(files), changed, total: n, parsed };
  }

  // Family names of the static faces that share a family with a variable face. Variable faces
  // are rare, so the families are gathered only once one is seen.
  function staticsBesideVariables(entries) {
    let variable = null;
    for (let i = 0; i < entries.length; i++) {
      const faces = entries[i].faces;
      for (let j = 0; j < faces.length; j++) {
        const face = faces[j];
        if (face.variable && face.family) (variable || (variable = new Set())).add(face.family);
      }
    }
    const statics = new Set();
    if (!variable) return statics;
    for (let i = 0; i < entries.length; i++) {
      const faces = entries[i].faces;
      for (let j = 0; j < faces.length; j++) {
        const face = faces[j];
        if (!face.variable && face.family && variable.has(face.family)) statics.add(face.family);
      }
    }
    return statics;
  }

  // PostScript name -> scanned face. Design applications list only the static fonts of a family
  // that has both static and variable files, so such a family's instances are left out.
  // Entries name the face's fields one by one: copying by spread costs about half as much again
  // over tens of thousands of faces at every start. Each file is looked up once, and the loops
  // are plain ones, as this runs once at start-up before the engine has compiled it. It hands the
  // thread back every few milliseconds, so that a page paints while the map is made.
  async function scanMap(files) {
    const slice = families.slices();
    const paths = Object.keys(files);
    const entries = new Array(paths.length);
    for (let i = 0; i < paths.length; i++) entries[i] = files[paths[i]];
    const statics = staticsBesideVariables(entries);
    const filter = statics.size > 0;
    const scanned = new Map();
    for (let i = 0; i < paths.length; i++) {
      if ((i & 255) === 0 && slice.due()) await slice.turn();
      const path = paths[i];
      const faces = entries[i].faces;
      const mtime = path.startsWith(SYSTEM_PREFIXES[0]) || path.startsWith(SYSTEM_PREFIXES[1]) ? 0 : entries[i].mtime;
      for (let j = 0; j < faces.length; j++) {
        const face = faces[j];
        const ps = face.ps;
        if (filter && face.variable && statics.has(face.family)) continue;
        if (!ps || typeof ps !== 'string' || scanned.has(ps)) continue;
        scanned.set(ps, {
          file: path,
          mtime,
          ps,
          family: face.family,
          familyZh: face.familyZh,
          style: face.style,
          styleZh: face.styleZh,
          weight: face.weight,
          italic: face.italic,
          mono: face.mono,
          variable: face.variable,
          chars: face.chars,
          langs: face.langs,
          open: face.open,
        });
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
