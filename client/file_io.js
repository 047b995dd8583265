// The file interface handed to the font scanner, over the native `list`, `stat` and `read`.

// Path -> {dir, size, mtime} from the latest listings, so the scanner needs no `stat` per file.
// The font loading empties it before every scan.
const statCache = new Map();

const io = {
  sep: SEP,
  async readdir(folder) {
    const rows = await native('list', { dir: folder });
    const names = [];
    for (const [name, dir, size, mtime] of rows) {
      statCache.set(join(folder, name), { dir, size, mtime });
      names.push(name);
    }
    return names;
  },
  async stat(path) {
    const cached = statCache.get(path);
    if (cached) return cached;
    const stat = await native('stat', { path });
    if (stat === null) throw new Error('没有这个文件');
    return stat;
  },
  // The stat the latest listing gave, without a round trip; undefined when there is none.
  knownStat(path) {
    return statCache.get(path);
  },
  async reader(path) {
    return {
      async read(offset, length) {
        return b64bytes(await native('read', { path, offset, length }));
      },
      // Several [offset, length] ranges in one round trip; the bytes of each, in order.
      async readRanges(ranges) {
        const parts = await native('read', { path, ranges });
        return Array.isArray(parts) ? parts.map(b64bytes) : [];
      },
      close() {},
    };
  },
  statCache,
};
