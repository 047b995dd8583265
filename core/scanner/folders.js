// The folder walk: the font files below the folders the scan is given, and the default font
// folders of each platform. Files are reached only through the host's `io`: {sep, readdir(dir),
// stat(path)}, and optionally folderId(path), the real folder a path leads to.
const fontFolders = (() => {
  const MAX_DEPTH = 6;
  // Application bundles hold fonts for their own use; they are not the user's fonts.
  const BUNDLE = /\.(?:app|bundle|framework)$/i;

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

  return { fontDirs, listFonts };
})();
