// The scanner: walks font folders, parses only files that are new or changed since the last scan
// and reuses the stored faces of all others. Files are reached only through the `io` interface
// its host hands it: {sep, readdir(dir), stat(path), reader(path, size)}, and optionally
// folderId(path) (the real folder a path leads to), knownStat(path) (a stat the host already
// holds), and parseFaces(path, size) or manyParser() where the host parses elsewhere. Its parts:
// the folder walk (folders.js), the cache's entries (cache_entries.js), one file's parse
// (file_parse.js), the batches handed to a host that parses elsewhere (batches.js), the scan map
// (scan_map.js) and the coverage bitmaps (coverage.js); here the scan that joins them.
const scanner = (() => {
  const PROGRESS_EVERY = 25;
  // Files examined at once by a scan. Each costs a few round trips to the host, which answers
  // many at once far better than one after the other.
  const READ_AHEAD = 32;

  // Returns {cache, scanned, changed, total, parsed}; never fails because of a file or folder.
  //
  // Each file costs a few round trips to the host's file methods, so up to READ_AHEAD files are
  // examined at once while the results are taken strictly in listing order: the cache, the counts
  // and the progress calls are those of a scan that waits on every file. Whether a file needs a
  // parse is decided in listing order too, and no parse past the next progress call starts before
  // that call has finished, so progress still sees exactly the files parsed up to its position.
  // `cache` may also be a promise of it: the folders are listed while it is still being read.
  async function scan(io, dirs, cache, progress) {
    const paths = await fontFolders.listFonts(io, dirs);
    const stored = await cache;
    const old = cacheEntries.validCache(stored) ? stored.files : {};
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
          const entry = cacheEntries.oldEntry(old, path);
          if (entry !== undefined && cacheEntries.reusable(entry, st)) return { outcome: { entry, parsed: false } };
          const mine = ordinal++;
          if (mine < allowance) return { outcome: fileParse.parseEntry(io, path, st) };
          return { outcome: new Promise((resolve) => held.push({ ordinal: mine, start: () => resolve(fileParse.parseEntry(io, path, st)) })) };
        });
      decided = decision;
      outcomes[k] = decision.then((d) => d.outcome);
    }

    // Files whose stat the host already holds (from the listing) and whose cache entry still fits
    // are taken over at once, without a promise each: at start-up that is nearly every file, and
    // tens of thousands of chained promises cost more than the rest of the scan together.
    // A host that parses elsewhere is handed the other files whose stat it holds in batches, and
    // they are taken as each batch comes back.
    const known = typeof io.knownStat === 'function' ? io.knownStat : null;
    const many = await parseBatches.hostParser(io);
    const handed = many ? parseBatches.batches(io, many, n) : null;
    const kept = new Array(n);
    const slow = [];
    for (let k = 0; k < n; k++) {
      const st = known ? known(paths[k]) : null;
      const entry = st ? cacheEntries.oldEntry(old, paths[k]) : undefined;
      if (entry !== undefined && cacheEntries.reusable(entry, st)) kept[k] = entry;
      else if (handed && st && !st.dir) handed.add(k, paths[k], st);
      else slow.push(k);
    }

    let next = 0; // the next file of `slow` to launch
    let waited = 0; // files of `slow` taken so far
    for (let i = 1; i <= n; i++) {
      if (kept[i - 1]) {
        files[paths[i - 1]] = kept[i - 1];
        continue;
      }
      if (handed && handed.has(i - 1)) {
        files[paths[i - 1]] = await handed.take(i - 1);
      } else {
        while (next < slow.length && next < waited + READ_AHEAD) launch(slow[next++]);
        waited++;
        const outcome = await outcomes[i - 1];
        outcomes[i - 1] = undefined;
        if (!outcome) continue;
        files[paths[i - 1]] = outcome.entry;
        if (!outcome.parsed) continue;
        await fileParse.closeReader(outcome.reader);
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
    return { cache: { v: cacheEntries.CACHE_VERSION, files }, scanned: await scanMaps.scanMap(files), changed, total: n, parsed };
  }

  return {
    scan,
    listFonts: fontFolders.listFonts,
    fontDirs: fontFolders.fontDirs,
    loadCoverage: familyCoverage.loadCoverage,
    CACHE_VERSION: cacheEntries.CACHE_VERSION,
  };
})();
